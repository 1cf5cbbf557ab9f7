/*
 * Works out which processes hold up the current desktop session, in two independent ways: a fixed
 * list of names, and a search that starts from the session's environment. The search takes the
 * login session's leader from the session record, then connects to each socket the environment
 * points to and asks the kernel who is on the other end. A step that fails yields pid 0 or no
 * path, and `findCriticalPids` drops it, so the result may be partial or empty but no error is
 * reported.
 */
#include "Platform/Process/DesktopSession.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "Platform/EnvironmentVariable.h"
#include "Platform/Process/ProcFiles.h"
#include "Platform/RootPrefix.h"

namespace halvex {
namespace {

/// The pid of the process serving a Unix socket, or 0. Only connects: nothing is sent.
Pid socketServer(const std::string& path) {
    sockaddr_un address{};
    // A path that fills `sun_path` is refused too, to leave room for the closing zero that the
    // zeroed `address` provides.
    if (path.empty() || path.front() != '/' || path.size() >= sizeof address.sun_path) return 0;
    // Non-blocking, so a server whose queue is full makes `connect` fail at once instead of
    // holding the caller.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return 0;
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, path.size());
    Pid pid = 0;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
        ucred credentials{};
        socklen_t length = sizeof credentials;
        // The kernel answers this itself, with the credentials it recorded when the server began
        // to listen, so the server need not accept or reply.
        if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0) pid = credentials.pid;
    }
    ::close(fd);
    return pid;
}

/// An identifier that is safe to use as a file name.
bool isPlainIdentifier(std::string_view text) {
    return !text.empty() && text.size() <= 64 && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

Pid loginSessionLeader(const std::string& procRoot) {
    std::string id = environmentVariable("XDG_SESSION_ID");
    if (id.empty()) {
        std::string audit;
        // The audit session id stands in when the environment has none; 4294967295, the largest
        // 32-bit value, counts as no session.
        if (procfs::readFile(procRoot + "/self/sessionid", audit, 64) && audit != "4294967295") id = audit;
    }
    std::string record;
    // The id becomes part of a path, so it is checked before the path is built; an id still empty
    // fails here as well.
    if (!isPlainIdentifier(id) ||
        !procfs::readFile(RootPrefix::resolve("/run/systemd/sessions/") + id, record, 1 << 16)) {
        return 0;
    }
    return procfs::parseSessionLeader(record);
}

/// The socket paths of the display, the session bus and the audio server.
std::vector<std::string> sessionSockets() {
    std::vector<std::string> paths;
    const std::string runtime = environmentVariable("XDG_RUNTIME_DIR");
    const bool haveRuntime = !runtime.empty() && runtime.front() == '/';

    const std::string wayland = environmentVariable("WAYLAND_DISPLAY");
    if (!wayland.empty() && wayland.front() == '/') {
        // A full path is used as it stands; a bare name such as "wayland-0" is looked up in the
        // runtime folder and is dropped without one.
        paths.push_back(wayland);
    } else if (!wayland.empty() && haveRuntime && wayland.find('/') == std::string::npos) {
        paths.push_back(runtime + "/" + wayland);
    }

    // ":0", ":0.0" or "unix:0"; a display on another host has no local server.
    const std::string display = environmentVariable("DISPLAY");
    const std::size_t colon = display.find(':');
    if (colon != std::string::npos && (colon == 0 || display.substr(0, colon) == "unix")) {
        // For ":0.1", `colon` is 0 and the dot is at 2, so one character, "0", is taken and the
        // socket is X0. Without a dot the length is huge and `substr` stops at the end.
        const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
        if (isPlainIdentifier(number)) paths.push_back(RootPrefix::resolve("/tmp/.X11-unix/X") + number);
    }

    std::string bus = environmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // The address may list alternatives separated by ";", and only the first is considered.
    bus = bus.substr(0, bus.find(';'));
    if (bus.starts_with("unix:")) {
        const std::size_t key = bus.find("path=");
        if (key != std::string::npos) {
            // In "unix:path=/run/bus,guid=1", `key` is 5 and the comma is at 18, so 18 - 5 - 5 = 8
            // characters are taken: "/run/bus".
            const std::string path = bus.substr(key + 5, bus.find(',', key) - key - 5);
            if (path.find('%') == std::string::npos) paths.push_back(path);  // escaped paths are left alone
        }
    } else if (bus.empty() && haveRuntime) {
        paths.push_back(runtime + "/bus");
    }

    if (haveRuntime) {
        // These are added whether or not they exist; connecting to a missing one gives pid 0.
        paths.push_back(runtime + "/pipewire-0");
        paths.push_back(runtime + "/pulse/native");
    }
    return paths;
}

}  // namespace

const std::vector<std::string>& DesktopSession::criticalNames() {
    // Built once, on the first call, so the returned reference stays good for later callers.
    static const std::vector<std::string> names = {
        // The user's service manager and the login session's leaders.
        "systemd", "gdm-session-worker", "gdm-wayland-session", "gdm-x-session", "sddm-helper", "lightdm",
        "gnome-session-binary", "gnome-session-service", "ksmserver", "startplasma-wayland",
        "startplasma-x11", "xfce4-session",
        // Compositors, shells and X servers.
        "gnome-shell", "mutter", "kwin_wayland", "kwin_x11", "plasmashell", "Xorg", "Xwayland", "weston",
        "sway", "Hyprland", "labwc", "wayfire", "river", "niri", "cosmic-comp", "xfwm4",
        // The message bus.
        "dbus-daemon", "dbus-broker", "dbus-broker-launch",
        // The audio server.
        "pipewire", "pipewire-pulse", "wireplumber", "pulseaudio"};
    return names;
}

std::vector<Pid> DesktopSession::findCriticalPids(const std::string& procRoot) {
    std::vector<Pid> pids;
    const auto add = [&](Pid pid) {
        // Leaves out 0 and negative failure values as well as pid 1, and lists a process once even
        // if it serves several sockets.
        if (pid > 1 && std::find(pids.begin(), pids.end(), pid) == pids.end()) pids.push_back(pid);
    };
    const Pid leader = loginSessionLeader(procRoot);
    // `getsid(0)` gives the id of this process's own session, which is its leader's pid.
    add(leader != 0 ? leader : ::getsid(0));
    for (const auto& path : sessionSockets()) add(socketServer(path));
    return pids;
}

}  // namespace halvex
