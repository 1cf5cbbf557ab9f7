/*
 * Checks how the processes that a desktop session depends on are found. The login leader comes
 * from a session record under a temporary root, and the servers come from the sockets that
 * environment variables name. The test listens on the display socket itself, so its own process is
 * the expected server.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "Platform/Process/DesktopSession.h"
#include "Platform/Process/ProcFsProcessTable.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

/// Sets environment variables for the test and puts the old values back.
class ScopedEnvironment {
public:
    // Saves the old value before overwriting it, as a copy because setenv may invalidate the
    // pointer from getenv. nullopt marks a variable that was not set, which differs from an empty
    // one.
    void set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        // Goes backwards so that a variable set twice ends with its first value: with 0 replaced
        // by 1 and then 2, the list holds 0, 1, and 0 is put back last.
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

/// A listening Unix socket served by this process.
class ListeningSocket {
public:
    // Listening is enough: the kernel queues connections in the backlog, so nothing has to accept
    // them.
    explicit ListeningSocket(const std::string& path)
        : fd_(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Leaves the last byte of the zeroed buffer as the terminator; a longer path would be cut
        // off.
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(fd_, 4), 0);
    }
    ~ListeningSocket() { ::close(fd_); }

private:
    int fd_;
};

TEST(DesktopSessionTest, FindsTheLoginLeaderAndTheServersOfTheSessionSockets) {
    test::TempRoot root;
    test::TempDirectory runtime;
    std::filesystem::create_directories(root.path() + "/run/systemd/sessions");
    // This leader's number is above the highest process ID Linux gives out, so no running process
    // can have it.
    std::ofstream(root.path() + "/run/systemd/sessions/c7")
        << "# session\nUID=1000\nLEADER=2000000000\nTYPE=wayland\n";
    ListeningSocket display(runtime.file("wayland-test"));

    ScopedEnvironment environment;
    environment.set("XDG_SESSION_ID", "c7");
    environment.set("XDG_RUNTIME_DIR", runtime.path());
    environment.set("WAYLAND_DISPLAY", "wayland-test");
    environment.set("DISPLAY", "");
    // Nothing listens at this path, so the bus adds no process to the result.
    environment.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime.file("missing-bus") + ",guid=1");

    EXPECT_EQ(DesktopSession::findCriticalPids(), (std::vector<Pid>{2000000000, ::getpid()}));
    // The process table keeps only processes it can still find.
    const auto pids = ProcFsProcessTable().sessionCriticalPids();
    EXPECT_EQ(pids, std::vector<Pid>{::getpid()});
}

TEST(DesktopSessionTest, SessionIdsThatAreNotPlainNamesAreIgnored) {
    test::TempRoot root;
    std::filesystem::create_directories(root.path() + "/run/systemd/sessions");
    // From the sessions folder ../leader leads to this file, so 4242 in the result would mean that
    // the ID had been used as a path.
    std::ofstream(root.path() + "/run/systemd/leader") << "LEADER=4242\n";
    ScopedEnvironment environment;
    environment.set("XDG_SESSION_ID", "../leader");
    environment.set("XDG_RUNTIME_DIR", "relative/dir");
    environment.set("WAYLAND_DISPLAY", "");
    environment.set("DISPLAY", "");
    environment.set("DBUS_SESSION_BUS_ADDRESS", "");
    // Without a login record the process's own session leader stands in.
    const auto pids = DesktopSession::findCriticalPids();
    EXPECT_EQ(std::count(pids.begin(), pids.end(), 4242), 0);
    const Pid leader = ::getsid(0);
    // In a container the leader can be 0 or 1, which is not reported, and the list is then empty.
    EXPECT_EQ(pids, leader > 1 ? std::vector<Pid>{leader} : std::vector<Pid>{});
}

}  // namespace
}  // namespace halvex
