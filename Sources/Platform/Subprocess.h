#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace halvex {

/// How one run of a program ended.
struct SubprocessResult {
    /// The program started; when false, `launchError` and `launchErrorText` say why not.
    bool launched = false;
    /// The errno of the failed launch; 0 when the program started.
    int launchError = 0;
    /// "could not launch " + path + ": " + the system's text; empty when the program started.
    std::string launchErrorText;
    /// A signal ended the program; `exitStatus` is then the signal's number.
    bool terminatedBySignal = false;
    /// The exit status, or the signal's number (as the platform's process object reports it).
    int exitStatus = 0;
    /// The captured stream(s), standard output unless the options said otherwise.
    std::string output;
    /// Output past the capture limit was read and dropped.
    bool outputTruncated = false;
    /// The program was still running when its time was up, and was killed.
    bool timedOut = false;

    /// Started and exited with status 0.
    bool succeeded() const { return launched && !terminatedBySignal && exitStatus == 0; }
};

/// Runs a program by absolute path with an argument vector, never through a shell,
/// and waits for it to exit, for a limited time.
class Subprocess {
public:
    /// Output kept when capturing; the rest is read (so that the program never blocks
    /// on a full pipe) and dropped.
    static constexpr std::size_t defaultOutputLimit = 16 * 1024 * 1024;
    /// Seconds a program may run unless its caller says otherwise: longer than any
    /// tool takes, short enough that a hung one is noticed.
    static constexpr double defaultTimeLimit = 60;

    struct Options {
        /// Standard output into `SubprocessResult::output`; otherwise to the null device.
        bool captureOutput = false;
        /// Which of the program's streams are captured when `captureOutput` is set; a
        /// stream not captured goes to the null device.
        enum class Streams { output, error, outputAndError };
        Streams captured = Streams::output;
        std::size_t outputLimit = defaultOutputLimit;
        /// Seconds from the start until the program, and whatever it started in its
        /// process group, is killed: `SubprocessResult::timedOut` says the program itself
        /// was still running; what it started may hold its output open after it ended.
        double timeLimit = defaultTimeLimit;
        /// Called on the calling thread with the program's pid as soon as its process
        /// exists, before its exec is known to have succeeded; a seam for tests.
        std::function<void(pid_t)> forked = {};
    };

    /// Runs `path` (which must be absolute; it is also argument 0) with `arguments`.
    /// Standard input is the null device, and so is every stream not captured; the program starts with
    /// no blocked signals, default signal actions, no descriptor but the three standard
    /// ones, and this process's environment and root prefix. It runs in a process group
    /// of its own, which is killed when its time is up or this process exits; the program
    /// itself is killed also when the calling thread ends (a crash, SIGKILL). Blocks until
    /// it has exited and its output has ended, or its time is up; it is reaped either way.
    static SubprocessResult run(const std::string& path, const std::vector<std::string>& arguments,
                                const Options& options);
    static SubprocessResult run(const std::string& path, const std::vector<std::string>& arguments) {
        return run(path, arguments, Options{});
    }

    /// Starts `path` as run() does, with every standard stream on the null device, but in
    /// this process's group and free to outlive it (a relaunch waits for this process to
    /// end), and returns at once: 0 with `pid` set (the caller must wait for it), else the errno.
    static int start(const std::string& path, const std::vector<std::string>& arguments, pid_t& pid);
    /// As start(), with the program in a session of its own, so that it outlives the
    /// end of this one.
    static int startInNewSession(const std::string& path, const std::vector<std::string>& arguments,
                                 pid_t& pid);

    /// The first executable file called `name` in the absolute folders of PATH; none
    /// when there is none.
    static std::optional<std::string> findInPath(std::string_view name);
};

}  // namespace halvex
