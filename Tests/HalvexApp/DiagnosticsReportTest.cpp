/*
 * Pins down the text of the app model's diagnostics report and how it reaches its readers. Two
 * tests hand readings straight to buildDiagnostics; others go through refreshDiagnostics or
 * copyDiagnostics, which collect from a scripted source in the background and have published by
 * the time settle() returns. The model and the test share that source, so a test scripts the
 * replies first, starts a refresh, settles, then reads the model's published values. A gate in the
 * source holds one collection open to show what does not wait for it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "Halvex/Diagnostics/DiagnosticsSource.h"
#include "HalvexCore/HelperProtocol/HelperProtocolInfo.h"
#include "HalvexCore/Version/HalvexVersion.h"
#include "Platform/ProcessInfo.h"
#include "Support/App/AppModelFixture.h"
#include "Support/App/ScriptedDiagnosticsSource.h"
#include "Support/PollUntil.h"

namespace halvex::test {
namespace {

class DiagnosticsReportTest : public AppModelFixture {
protected:
    void adjustServices(AppModel::Services& services) override { services.diagnosticsSource = source; }

    /// The report's first lines, which depend only on the build, the system and the clock.
    std::string head(const std::string& state) {
        // The date is a literal, so the fixture's clock must stand at that second. Version, system
        // and backend are read at run time, which keeps the expected text right on another build
        // or machine.
        return "Halvex diagnostics\nDate: 2026-03-11T08:59:50Z\nHalvex: " +
               std::string(HalvexVersion::string) + " (" + std::string(HalvexVersion::build) +
               "), helper protocol 2\nmacOS: " + ProcessInfo::operatingSystemVersionString() +
               "\nHelper state: " + state + "\nBackend: " + std::string(rawValue(model().backend.get())) +
               " (" + std::string(displayName(model().backend.get())) + ")\n";
    }

    std::shared_ptr<ScriptedDiagnosticsSource> source = std::make_shared<ScriptedDiagnosticsSource>();
};

TEST_F(DiagnosticsReportTest, TheModelBlockLineByLine) {
    BatterySnapshot battery;
    battery.percentage = 72;
    battery.isCharging = true;
    battery.isPluggedIn = true;
    // Both readings have more decimals than the report shows: 31.26 prints as 31.3 and 96.04 as
    // 96.0.
    battery.temperatureCelsius = 31.26;
    battery.healthPercent = 96.04;
    battery.cycleCount = 143;
    MCLStatus mcl;
    mcl.supported = true;
    mcl.enabled = true;
    mcl.appliedLimit = 80;
    // A report with nothing but a key counts as not found; one with an error text prints that text
    // instead.
    SMCKeyReport missing;
    missing.key = "CH0B";
    SMCKeyReport refused = SMCKeyReport::unreadable("CHTE", "not privileged");
    SMCKeyReport present;
    present.key = "bfD0";
    present.exists = true;
    present.type = "ui32";
    present.size = 4;
    present.value = "70 (0x00000046)";
    // Keys print in the order passed: bfD0 stays first, where a byte-wise sort would put the
    // capital C keys ahead.
    const std::string text = model().buildDiagnostics(battery, {present, missing, refused}, mcl);
    EXPECT_EQ(text, head(model().helperState().diagnosticName()) +
                        "Helper installed: false, reachable: false, needs background approval: false\n"
                        "MCL: supported=true enabled=true limit=80\n"
                        "Battery: 72% charging=true plugged=true temp=31.3\n"
                        "Health: 96.0%, cycles=143\n"
                        "SMC keys:\n"
                        "  bfD0 type=ui32 size=4 value=70 (0x00000046)\n"
                        "  CH0B unavailable (not found)\n"
                        "  CHTE unavailable (not privileged)");
}

TEST_F(DiagnosticsReportTest, MissingReadingsPrintNotAvailable) {
    BatterySnapshot battery;
    battery.percentage = 5;
    const std::string text = model().buildDiagnostics(battery, {}, MCLStatus{});
    EXPECT_NE(text.find("\nMCL: supported=false enabled=false limit=none\n"), std::string::npos) << text;
    EXPECT_NE(
        text.find("\nBattery: 5% charging=false plugged=false temp=n/a\nHealth: n/a, cycles=n/a\nSMC keys:"),
        std::string::npos)
        << text;
    // With no keys the heading closes the report, without a newline after it.
    EXPECT_TRUE(text.ends_with("SMC keys:")) << text;
    EXPECT_EQ(text.find("Helper: v"), std::string::npos);
}

TEST_F(DiagnosticsReportTest, RefreshPublishesTheStatusAndJoinsTheInstallationBlock) {
    // A daemon that reports no protocol version counts as protocol 1.
    source->status =
        HelperStatus("1.0.0", 812, true, false, false, std::nullopt, "firmwareLimit", Date{}, Date{});
    hardware->engineSide.setReadingPercentage(64);
    source->reports = {SMCKeyReport::unreadable("CHIE", "busy")};
    hardware->setFilesInstalled(true);
    bool completed = false;
    // The callback writes to a local, so the refresh has to finish inside settle(), before the
    // test returns.
    model().refreshDiagnostics([&completed] { completed = true; });
    settle();
    ASSERT_TRUE(completed);
    ASSERT_TRUE(model().helperStatus.get().has_value());
    EXPECT_EQ(model().keyReports.get(), source->reports);
    const std::string& text = model().diagnostics.get();
    EXPECT_NE(text.find("\nHelper installed: true, reachable: "), std::string::npos) << text;
    EXPECT_NE(text.find("\nHelper: v1.0.0 protocol 1 pid 812, adapterCut=true, sleepDisabled=false\n"),
              std::string::npos)
        << text;
    EXPECT_TRUE(
        text.ends_with("  CHIE unavailable (busy)\n\nHelper installation:\nApp path: /somewhere/Halvex.app"))
        << text;

    // A failed status read leaves the line out; an install failure closes the report.
    source->status.reset();
    model().lastInstallFailure.set(std::string("osascript said no"));
    model().refreshDiagnostics();
    settle();
    // The status from the first refresh is cleared, not kept as a stale reading.
    EXPECT_FALSE(model().helperStatus.get().has_value());
    EXPECT_EQ(model().diagnostics.get().find("Helper: v"), std::string::npos);
    EXPECT_TRUE(model().diagnostics.get().ends_with("\n\nLast install failure:\nosascript said no"));
}

TEST_F(DiagnosticsReportTest, CopyRefreshesThenPutsTheReportOnTheClipboard) {
    model().copyDiagnostics();
    // The copy returns at once with an interim message; the clipboard stays untouched until the
    // report is complete.
    EXPECT_EQ(model().statusMessage.get(), std::optional<std::string>("Collecting diagnostics…"));
    EXPECT_FALSE(pasteboard->text.has_value());
    settle();
    EXPECT_EQ(source->gathers, 1);
    EXPECT_EQ(pasteboard->clears, 1);
    EXPECT_EQ(pasteboard->text, std::optional<std::string>(model().diagnostics.get()));
    EXPECT_TRUE(model().diagnostics.get().starts_with("Halvex diagnostics\n"));
    EXPECT_EQ(model().statusMessage.get(),
              std::optional<std::string>("Diagnostics copied. Paste them into your support email."));
}

// A report whose collection never ends (the daemon's log a FIFO, a tool that hangs) held
// the work queue: the ticks stopped and a quit, which waits for that queue, never ended.
TEST_F(DiagnosticsReportTest, ACollectionThatHangsHoldsNeitherTheWorkQueueNorAQuit) {
    // Start-up work settles before the gate closes, so the collection that waits there is the
    // copy's.
    model();
    settle();
    source->installationGate.close();
    model().copyDiagnostics();
    // FAIL() returns from the test, so the gate opens first; otherwise the collection would stay
    // blocked during teardown.
    if (!pollUntil(30, [this] { return source->installationGate.waiting() > 0; })) {
        source->installationGate.open();
        FAIL() << "the collection never asked for the installation's state";
    }
    // Run on another thread with a time limit, a blocked queue shows up as a failure, not as a
    // test that hangs. The checks are EXPECT, not ASSERT: an early return would destroy the
    // future, whose destructor waits for the task, with the gate still closed.
    auto workQueueFree = std::async(std::launch::async, [this] { workQueue->sync([] {}); });
    EXPECT_EQ(workQueueFree.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the work queue waits behind the collection";
    auto quit = std::async(std::launch::async, [this] { model().shutdown(); });
    EXPECT_EQ(quit.wait_for(std::chrono::seconds(30)), std::future_status::ready) << "the quit waits for it";
    source->installationGate.open();
    quit.wait();
    workQueueFree.wait();
}

// Quotes around the version are dropped, and a missing VERSION_ID or an empty release reads as
// unknown.
TEST(OperatingSystemVersionTest, VersionIdAndKernelRelease) {
    EXPECT_EQ(
        ProcessInfo::operatingSystemVersionString("NAME=\"Debian\"\nVERSION_ID=\"12\"\n", "6.1.0-18-amd64"),
        "Version 12 (Build 6.1.0-18-amd64)");
    EXPECT_EQ(ProcessInfo::operatingSystemVersionString("VERSION_ID=24.04\n", "6.8.0"),
              "Version 24.04 (Build 6.8.0)");
    EXPECT_EQ(ProcessInfo::operatingSystemVersionString("NAME=x\n", ""), "Version unknown (Build unknown)");
}

}  // namespace
}  // namespace halvex::test
