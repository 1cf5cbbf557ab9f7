#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace halvex::test {

/// A real child process started with posix_spawn and an argument vector (never
/// a shell string). Killed and reaped when the owner goes.
class SpawnedProcess {
public:
    struct Options {
        /// Start the child in a session of its own (so without a controlling terminal).
        bool newSession = false;
        /// A terminal device to open as the child's standard streams; with
        /// `newSession` it becomes the child's controlling terminal.
        std::string terminal{};
        /// Extra "NAME=value" entries added to the inherited environment.
        std::vector<std::string> environment{};
        /// A descriptor to become the child's standard output (-1: inherited).
        int output = -1;
        /// A descriptor to become the child's standard error (-1: inherited).
        int errors = -1;
        /// A user the child becomes, with the same-numbered group and no other groups, before
        /// its program starts.
        std::optional<uid_t> user{};
        /// Files bound over others, {file, over}, in a mount namespace of the child's own:
        /// the program finds `file` at `over`, and the system's own stays as it was.
        std::vector<std::pair<std::string, std::string>> boundFiles{};
    };

    /// Starts `program` (looked up on PATH when it has no slash) with `arguments`
    /// as its whole argument vector, argument 0 included. Throws when it cannot.
    SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments,
                   const Options& options);
    SpawnedProcess(const std::string& program, const std::vector<std::string>& arguments);
    ~SpawnedProcess();
    SpawnedProcess(SpawnedProcess&& other) noexcept;
    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(SpawnedProcess&&) = delete;

    pid_t pid() const { return pid_; }
    /// Waits until the child has exited, without reaping it; false after `timeout` seconds.
    bool waitUntilExited(double timeout = 10) const;
    /// Waits for the child to exit and reaps it; its wait status, or nothing after `timeout` seconds.
    std::optional<int> reap(double timeout = 10);

    /// How the child ended ("exited with status N", "was killed by signal N (name)"), leaving
    /// it to be reaped; none while it runs.
    std::optional<std::string> ending() const;

    /// The full path of a program on PATH.
    static std::string findProgram(const std::string& name);

    /// A child that sleeps until it is killed.
    static SpawnedProcess idle(const Options& options);
    static SpawnedProcess idle();
    /// A child that sleeps under user id 65534, returned once it has dropped to it.
    static SpawnedProcess idleAsNobody();

private:
    /// Starts the child with fork and exec, for what posix_spawn cannot set up.
    void forkAndExec(const std::string& program, char* const* argv, char* const* envp,
                     const Options& options);
    /// Waits until the child runs its new program (or has stopped being ours).
    void waitUntilStarted() const;

    pid_t pid_ = -1;
    bool reaped_ = false;
};

}  // namespace halvex::test
