#pragma once

// Where the screen benchmarks run and how they measure. They draw where users run:
// on a private X server with a tray (Xvfb and trayer) through Qt's X platform, or,
// given --offscreen, on Qt's offscreen platform for comparison. A screen's cost is
// the application's CPU over a few windows, each held against a fixed piece of work
// (the control) timed right beside it: on a machine shared with other work, the
// same painting takes longer while the control does, so each window is scaled by
// how much slower the control ran in it than at its quickest in the run. On the X
// desktop each phase also counts the frames the X server received for the application's
// windows (DisplayWatch.h), held against what the screen must paint, and reports the
// server's CPU beside the application's: the pixels are sent to it, and it pays too.

#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "CoreShare.h"
#include "DisplayWatch.h"
#include "Machine/MachineServer.h"
#include "Platform/Qt/DisplayConnection.h"
#include "Support/DesktopUnderTest.h"

namespace halvex::bench {

/// The platform a screen benchmark draws on, chosen before the application object is
/// made: the X desktop unless the command line holds --offscreen (which it takes out).
class BenchPlatform {
public:
    BenchPlatform(int& argc, char** argv) {
        for (int i = 1; i < argc; ++i) {
            if (std::strcmp(argv[i], "--offscreen") != 0) continue;
            offscreen_ = true;
            std::copy(argv + i + 1, argv + argc + 1, argv + i);
            --argc;
            break;
        }
        // As the program does before it makes its application object.
        DisplayConnection::prepare();
        if (offscreen_) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return;
        }
        desktop_ = std::make_unique<test::DesktopUnderTest>();
        if (!desktop_->running()) return;
        desktop_->useForQt();
        watch_ = std::make_unique<DisplayWatch>(desktop_->display());
    }

    /// The seconds per phase from the command line (`fallback` without one); none when the
    /// benchmark ends here, with `status` set: 2 after the usage, 0 after saying why it
    /// cannot run on this machine (no Xvfb or no tray installed), 1 after the desktop's own
    /// error when it did not start.
    std::optional<double> secondsPerPhase(int argc, char** argv, double fallback, int& status) const {
        const auto seconds = bench::secondsPerPhase(argc, argv, fallback);
        status = seconds ? 0 : 2;
        if (!seconds || offscreen_) return seconds;
        if (!desktop_->missing().empty()) {
            std::printf("skipped: %s\n", desktop_->missing().c_str());
            return std::nullopt;
        }
        std::string failure = desktop_->failure();
        if (failure.empty() && !watch_->ready())
            failure = "no connection to the display, or it reports no damage";
        if (failure.empty()) return seconds;
        std::fprintf(stderr, "FAILED: the desktop did not start: %s\n", failure.c_str());
        status = 1;
        return std::nullopt;
    }

    const char* name() const { return offscreen_ ? "offscreen" : "xcb"; }
    /// Whether it runs on the X desktop, with a tray.
    bool onDesktop() const { return !offscreen_; }
    /// The benchmark's own view of the X server; none offscreen.
    DisplayWatch* watch() const { return watch_.get(); }
    /// CPU seconds the X server has used; 0 offscreen.
    double serverCpuSeconds() const {
        if (!desktop_ || desktop_->serverPid() <= 0) return 0;
        std::ifstream file("/proc/" + std::to_string(desktop_->serverPid()) + "/stat");
        std::string stat;
        std::getline(file, stat);
        // The fields after the name (which may hold spaces): state is the first, then user
        // and system time in clock ticks are the 12th and 13th.
        const std::size_t end = stat.rfind(')');
        if (end == std::string::npos) return 0;
        std::istringstream fields(stat.substr(end + 1));
        std::string field;
        double ticks = 0;
        for (int index = 1; index <= 13 && fields >> field; ++index) {
            if (index >= 12) ticks += std::atof(field.c_str());
        }
        return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
    }

private:
    bool offscreen_ = false;
    std::unique_ptr<test::DesktopUnderTest> desktop_;
    std::unique_ptr<DisplayWatch> watch_;
};

/// The X window of the application's tray icon (Qt's own window that the tray embeds); 0
/// while there is none.
inline std::uint32_t trayIconWindow() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QSystemTrayIconSys") && widget->internalWinId() != 0)
            return static_cast<std::uint32_t>(widget->internalWinId());
    }
    return 0;
}

/// The X windows of the application shown now: its open windows and its tray icon.
inline std::vector<std::uint32_t> shownWindows() {
    std::vector<std::uint32_t> windows;
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && widget->internalWinId() != 0)
            windows.push_back(static_cast<std::uint32_t>(widget->internalWinId()));
    }
    return windows;
}

/// Waits until the tray has embedded the application's icon (a popup shown before would
/// close as the icon's window appears), then a moment for it to be placed and painted.
/// False, after saying so, when the tray has not embedded it within 30 s (only a fault,
/// never a loaded machine, takes that long): the figures would not be the application's.
inline bool waitForTrayIcon(const BenchPlatform& platform) {
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 30000) {
        const std::uint32_t icon = trayIconWindow();
        if (icon != 0 && platform.watch()->embedded(icon)) {
            runFor(0.5);
            return true;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    std::fprintf(stderr, "FAILED: the tray never embedded the application's icon (%s)\n",
                 trayIconWindow() != 0 ? "its window was made" : "no window was made for it");
    return false;
}

/// CPU seconds of this process's threads that `pick` takes by name and id, read to the
/// nanosecond from the scheduler's statistics.
template <typename Pick>
double threadCpuSeconds(Pick pick) {
    double seconds = 0;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return 0;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string task = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::getline(std::ifstream(task + "/comm"), name);
        if (!pick(name, std::atol(entry->d_name))) continue;
        std::uint64_t nanoseconds = 0;
        std::ifstream(task + "/schedstat") >> nanoseconds;
        seconds += static_cast<double>(nanoseconds) / 1e9;
    }
    ::closedir(tasks);
    return seconds;
}

/// CPU seconds of the simulated laptop's server threads: they answer what a laptop's
/// hardware answers, outside the application.
inline double laptopCpuSeconds() {
    return threadCpuSeconds([](const std::string& name, long) { return name == MachineServer::threadName; });
}

/// CPU seconds of the main thread, where the interface is drawn.
inline double mainThreadCpuSeconds() {
    return threadCpuSeconds([](const std::string&, long id) { return id == ::getpid(); });
}

/// CPU seconds this thread takes for the control: a fixed mix of arithmetic and walks
/// over a few MiB, the kinds of work painting does.
inline double controlSeconds() {
    static std::vector<std::uint32_t> memory(1u << 20);
    timespec before{}, after{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    std::uint32_t x = 12345;
    for (int round = 0; round < 6; ++round) {
        for (std::uint32_t& word : memory) {
            x = x * 1664525u + 1013904223u;
            word ^= x;
        }
    }
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    volatile std::uint32_t kept = memory[x % memory.size()];
    (void)kept;
    return static_cast<double>(after.tv_sec - before.tv_sec) +
           static_cast<double>(after.tv_nsec - before.tv_nsec) / 1e9;
}

/// One screen's cost, in percent of one core.
struct ScreenCost {
    /// The application's (the laptop's server left out): the median of the windows,
    /// each scaled by the control's slowdown in it. The figure the goals hold.
    double application = 0;
    /// The same, unscaled.
    double applicationRaw = 0;
    /// The whole process, the laptop's server included, unscaled median.
    double process = 0;
    /// The main thread's, where the interface is drawn, unscaled median.
    double mainThread = 0;
    /// How much slower the control ran, at the median window, than at its quickest.
    double slowdown = 1;
    /// Frames a second the X server received for the application's windows shown, over
    /// the phase (not counted offscreen).
    std::optional<double> framesPerSecond;
    /// The X server's share of one core over the phase (none offscreen).
    std::optional<double> server;
};

/// How many frames a second a phase must paint to show its screen as it is.
struct FrameGoal {
    double atLeast = 0;
    double atMost = 0;
    std::string what;

    /// Nothing moving: a frame now and then for a new reading, no more.
    static FrameGoal still() { return {0, 1, "nothing moving: at most 1"}; }
    /// Lines moving at `rate` frames a second: that rate, within a quarter.
    static FrameGoal moving(double rate) {
        char what[80];
        std::snprintf(what, sizeof what, "lines moving at %.1f a second, within a quarter", rate);
        return {rate * 0.75, rate * 1.25, what};
    }
    bool met(double framesPerSecond) const { return framesPerSecond >= atLeast && framesPerSecond <= atMost; }
};

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Measures `seconds` of the event loop in `windows` windows (after a second for what
/// the last change set off), each between two runs of the control; on the desktop, with
/// the frames of the application's windows shown and the X server's CPU.
inline ScreenCost measureScreen(const BenchPlatform& platform, double seconds, int windows = 5) {
    runFor(1.0);
    DisplayWatch* watch = platform.watch();
    if (watch) watch->watch(shownWindows());
    const double serverBefore = platform.serverCpuSeconds();
    QElapsedTimer phase;
    phase.start();
    std::vector<double> application, process, mainThread, controls;
    controls.push_back(controlSeconds());
    for (int window = 0; window < windows; ++window) {
        const double cpu = processSeconds();
        const double laptop = laptopCpuSeconds();
        const double main = mainThreadCpuSeconds();
        QElapsedTimer wall;
        wall.start();
        runFor(seconds / windows);
        const double elapsed = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        const double used = processSeconds() - cpu;
        process.push_back(used / elapsed * 100);
        application.push_back((used - (laptopCpuSeconds() - laptop)) / elapsed * 100);
        mainThread.push_back((mainThreadCpuSeconds() - main) / elapsed * 100);
        controls.push_back(controlSeconds());
    }
    const double quickest = *std::min_element(controls.begin(), controls.end());
    std::vector<double> scaled, slowdowns;
    for (int window = 0; window < windows; ++window) {
        // The control on either side of the window, averaged.
        const double control = (controls[window] + controls[window + 1]) / 2;
        slowdowns.push_back(control / quickest);
        scaled.push_back(application[window] / slowdowns.back());
    }
    ScreenCost cost;
    cost.application = median(scaled);
    cost.applicationRaw = median(application);
    cost.process = median(process);
    cost.mainThread = median(mainThread);
    cost.slowdown = median(slowdowns);
    if (watch) {
        // Over the whole phase: a frame due while a control runs is painted right after it.
        const double phaseSeconds = static_cast<double>(phase.nsecsElapsed()) / 1e9;
        int frames = 0;
        for (const auto& [window, count] : watch->frames()) frames += count;
        cost.framesPerSecond = frames / phaseSeconds;
        cost.server = (platform.serverCpuSeconds() - serverBefore) / phaseSeconds * 100;
    }
    return cost;
}

/// Prints one screen's lines: the figure, the goal and whether it is met; then, on the
/// desktop, the frames against what the screen must paint, and the X server's CPU. False
/// (after saying so) when the figure misses its goal, or the frames miss: the screen was
/// not drawn as it is.
inline bool report(const char* platform, const char* screen, const ScreenCost& cost, double goal,
                   const FrameGoal& frames) {
    const bool cheap = cost.application <= goal;
    std::printf(
        "%-9s %-40s %5.2f %% of a core (goal at most %.2f %%: %s)  unscaled %.2f %%, "
        "main thread %.2f %%, with the laptop's server %.2f %%, control slowdown %.2fx\n",
        platform, screen, cost.application, goal, cheap ? "met" : "MISSED", cost.applicationRaw,
        cost.mainThread, cost.process, cost.slowdown);
    if (!cheap)
        std::fprintf(stderr, "FAILED: %s took %.2f %% of a core, above its goal of %.2f %%\n", screen,
                     cost.application, goal);
    bool drawn = true;
    if (cost.framesPerSecond) {
        drawn = frames.met(*cost.framesPerSecond);
        std::printf("%-9s %-40s %5.2f frames a second (%s: %s), X server %.2f %% of a core\n", platform, "",
                    *cost.framesPerSecond, frames.what.c_str(), drawn ? "met" : "FAILED",
                    cost.server.value_or(0));
        if (!drawn)
            std::fprintf(stderr, "FAILED: %s painted %.2f frames a second, expected %.2f to %.2f\n", screen,
                         *cost.framesPerSecond, frames.atLeast, frames.atMost);
    }
    std::fflush(stdout);
    return cheap && drawn;
}

}  // namespace halvex::bench
