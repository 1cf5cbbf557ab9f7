#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "Platform/LoginItems/LoginItemStatus.h"

namespace halvex {

/// The laptop's launchd for system daemons, with the Background approval of each job.
///
/// A loaded job's program runs as this process's user (root on the laptop) and is
/// started again a moment after it exits, unless its job waits for approval. Job files
/// live in "/Library/LaunchDaemons" under the root prefix; a job's program path is read
/// under the prefix too.
class LaunchServices {
public:
    /// The pause before a job whose program exited is started again.
    static constexpr double restartDelay = 1.0;

    LaunchServices();
    /// Stops every job's program.
    ~LaunchServices();
    LaunchServices(const LaunchServices&) = delete;
    LaunchServices& operator=(const LaunchServices&) = delete;

    /// Loads the job of the property list at `plistPath` (which must be a ".plist" file in
    /// the daemons folder) and starts its program unless approval is required. Throws
    /// MachineError when the file is unreadable, has no label or program, or is loaded.
    void bootstrap(const std::string& plistPath);
    /// Stops the job's program and unloads it; MachineError when no such job is loaded.
    void bootout(const std::string& label);
    /// A description of a loaded job; absent when launchd does not know it.
    std::optional<std::string> describe(const std::string& label) const;
    /// The pid of a loaded job's running program.
    std::optional<pid_t> runningPid(const std::string& label) const;
    /// Loads every job whose property list is installed, as at boot.
    void loadInstalledJobs();

    /// The approval of the job `jobOrPlist` (a label, or the path of its property list in
    /// one of the launch folders): the status set for its label, else enabled when its
    /// file exists and notFound when it does not. MachineError for any other text.
    LoginItemStatus approvalStatus(const std::string& jobOrPlist) const;
    /// Switches the approval of `label`; a job that now requires approval is stopped, one
    /// that is now enabled is started.
    void setApproval(const std::string& label, LoginItemStatus status);
    /// The user was sent to the Login Items settings page.
    void recordLoginItemsOpened();
    int loginItemsOpened() const;

    /// The daemons folder under the root prefix.
    static std::string daemonsFolder();
    /// The agents folder under the root prefix.
    static std::string agentsFolder();

private:
    struct Job;

    bool approvedLocked(const std::string& label) const;
    void startLocked(Job& job);
    void stopJob(std::unique_ptr<Job> job);
    static void supervise(Job& job);

    mutable std::mutex mutex_;
    std::map<std::string, std::unique_ptr<Job>> jobs_;
    std::map<std::string, LoginItemStatus> approval_;
    int loginItemsOpened_ = 0;
};

}  // namespace halvex
