#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

#include "Support/SpawnedProcess.h"

namespace halvex::test {

/// A session bus (dbus-daemon) of one test, in a process group of its own with what it
/// activates (the accessibility bus launcher and its bus, the registry): all of them end
/// with the object. The services keep their sockets in `runtimeFolder`, never in the
/// user's own folders, so tests side by side never meet.
class PrivateSessionBus {
public:
    /// Starts the bus; throws when it does not come up.
    PrivateSessionBus(const std::string& runtimeFolder, const std::string& home);
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    /// The address to put in DBUS_SESSION_BUS_ADDRESS.
    const std::string& address() const { return address_; }

    /// What this machine lacks for a session bus with accessibility ("" when nothing).
    static std::string missingPrograms();
    /// The same, and the X server a desktop of the application runs on.
    static std::string missingDesktopPrograms();

private:
    void stop();

    std::optional<SpawnedProcess> daemon_;
    std::string address_;
};

/// Makes in `work` the folders that desktopApplicationEnvironment names and "bus-runtime"
/// for the session bus's own, the two runtime folders this user's alone.
void makeDesktopFolders(const std::string& work);

/// The environment of the application on `display` with `bus` as its session bus and
/// accessibility on, the laptop's root `root`, and its home, config, data, cache and
/// runtime folders the like-named folders in `work`.
std::vector<std::string> desktopApplicationEnvironment(const std::string& root, const std::string& display,
                                                       const PrivateSessionBus& bus, const std::string& work);

/// Ends the processes of group `group`: SIGTERM, then SIGKILL to those still there after
/// `timeout` seconds. Members that are this process's children (adopted ones included)
/// are reaped; returns once no member runs.
void endProcessGroup(pid_t group, double timeout = 5);

/// The processes whose parent is this process, by the process table.
std::vector<pid_t> ownChildren();

}  // namespace halvex::test
