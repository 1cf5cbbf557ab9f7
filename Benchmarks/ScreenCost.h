#pragma once

// Where the screen benchmarks run and how they measure. They draw where users run:
// on a private X server with a tray (Xvfb and trayer) through Qt's X platform, or,
// given --offscreen, on Qt's offscreen platform for comparison. A screen's cost is
// the application's CPU over a few windows, each held against a fixed piece of work
// (the control) timed right beside it: on a machine shared with other work, the
// same painting takes longer while the control does, so each window is scaled by
// how much slower the control ran in it than at its quickest in the run.

#include <dirent.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CoreShare.h"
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
        if (desktop_->missing().empty()) desktop_->useForQt();
    }

    /// The seconds per phase from the command line (`fallback` without one); none when the
    /// benchmark ends here, with `status` set: 2 after the usage, 0 after saying why it
    /// cannot run on this machine.
    std::optional<double> secondsPerPhase(int argc, char** argv, double fallback, int& status) const {
        const auto seconds = bench::secondsPerPhase(argc, argv, fallback);
        status = seconds ? 0 : 2;
        if (!seconds) return std::nullopt;
        if (skipped().empty()) return seconds;
        std::printf("skipped: %s\n", skipped().c_str());
        return std::nullopt;
    }

    /// Why the benchmark cannot run here (no Xvfb or tray); empty when it can.
    std::string skipped() const { return desktop_ ? desktop_->missing() : std::string(); }
    const char* name() const { return offscreen_ ? "offscreen" : "xcb"; }
    /// Whether it runs on the X desktop, with a tray.
    bool onDesktop() const { return !offscreen_; }

private:
    bool offscreen_ = false;
    std::unique_ptr<test::DesktopUnderTest> desktop_;
};

/// Waits (5 s at most) until the tray shows the application's icon: a popup shown
/// before would close as the icon's window appears.
inline void waitForTrayIcon() {
    QElapsedTimer waiting;
    waiting.start();
    while (waiting.elapsed() < 5000) {
        for (const QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->inherits("QSystemTrayIconSys") && widget->isVisible()) {
                runFor(0.5);  // embedded, placed and painted
                return;
            }
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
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
};

inline double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

/// Measures `seconds` of the event loop in `windows` windows (after a second for what
/// the last change set off), each between two runs of the control.
inline ScreenCost measureScreen(double seconds, int windows = 5) {
    runFor(1.0);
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
    return {median(scaled), median(application), median(process), median(mainThread), median(slowdowns)};
}

/// Prints one screen's line: the figure, the goal and whether it is met.
inline void report(const char* platform, const char* screen, const ScreenCost& cost, double goal) {
    std::printf(
        "%-9s %-40s %5.2f %% of a core (goal at most %.2f %%: %s)  unscaled %.2f %%, "
        "main thread %.2f %%, with the laptop's server %.2f %%, control slowdown %.2fx\n",
        platform, screen, cost.application, goal, cost.application <= goal ? "met" : "MISSED",
        cost.applicationRaw, cost.mainThread, cost.process, cost.slowdown);
    std::fflush(stdout);
}

}  // namespace halvex::bench
