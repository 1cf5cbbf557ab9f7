/*
 * Tells a listener whether the machine is online by looking for a default route in the kernel's
 * route tables. A netlink socket serves purely as a wake-up: its messages are thrown away, and
 * both tables are read afresh each time. The first state and later ones are posted to the caller's
 * queue, and the same value may be reported twice in a row.
 */
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>

#include "Platform/Dispatch/FdWatch.h"
#include "Platform/Net/NetworkPathMonitor.h"

namespace halvex {

namespace {

constexpr unsigned routeUp = 0x1;

// A file that cannot be opened gives an empty text, which the table readers take as having no
// default route.
std::string readAll(const char* path) {
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

bool ipv4Default(const std::string& table) {
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // the column titles
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string interface, destination, gateway, flags, refCount, use, metric, mask;
        if (!(fields >> interface >> destination >> gateway >> flags >> refCount >> use >> metric >> mask))
            continue;
        // Destination and mask are hexadecimal; both all zero means the route matches every
        // address. Flags of 0003 then pass the test below, as 3 & 1 is 1.
        if (interface == "lo" || destination != "00000000" || mask != "00000000") continue;
        if (std::stoul(flags, nullptr, 16) & routeUp) return true;
    }
    return false;
}

bool ipv6Default(const std::string& table) {
    std::istringstream lines(table);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::array<std::string, 10> f;
        bool complete = true;
        for (auto& field : f) complete = complete && static_cast<bool>(fields >> field);
        // Here f[0] is the destination as 32 hex digits, f[1] its prefix length, f[8] the flags
        // and f[9] the interface; a zero address with prefix length 00 is the default route.
        if (!complete || f[9] == "lo" || f[0] != std::string(32, '0') || f[1] != "00") continue;
        if (std::stoul(f[8], nullptr, 16) & routeUp) return true;
    }
    return false;
}

bool currentlyOnline() {
    return hasDefaultRoute(readAll("/proc/net/route"), readAll("/proc/net/ipv6_route"));
}

class NetlinkPathMonitor final : public NetworkPathMonitor {
public:
    void start(std::shared_ptr<DispatchQueue> queue, std::function<void(bool)> report) override {
        if (started_) return;
        started_ = true;
        UniqueFd socket(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
        sockaddr_nl address{};
        address.nl_family = AF_NETLINK;
        address.nl_groups = RTMGRP_IPV4_ROUTE | RTMGRP_IPV6_ROUTE | RTMGRP_LINK;
        const bool bound =
            socket && ::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        // Read after the bind, so that a route change during the reading waits in the socket and
        // leads to another report instead of being missed.
        const bool online = currentlyOnline();
        queue->async([report, online] { report(online); });
        if (!bound) return;
        watch_ = std::make_unique<FdWatch>(std::move(socket), [queue, report](int fd) {
            std::array<char, 8192> buffer;
            // Empties the socket before the tables are read, so a burst of messages costs one
            // report. The loop ends because the socket is non-blocking: recv fails once nothing is
            // left.
            while (::recv(fd, buffer.data(), buffer.size(), 0) > 0) {
            }
            const bool now = currentlyOnline();
            queue->async([report, now] { report(now); });
        });
    }

private:
    bool started_ = false;
    std::unique_ptr<FdWatch> watch_;
};

}  // namespace

bool hasDefaultRoute(const std::string& ipv4Routes, const std::string& ipv6Routes) {
    try {
        return ipv4Default(ipv4Routes) || ipv6Default(ipv6Routes);
    } catch (const std::exception&) {
        // std::stoul throws on a flags field that is not a number; such a table reads as offline.
        return false;
    }
}

std::unique_ptr<NetworkPathMonitor> NetworkPathMonitor::system() {
    return std::make_unique<NetlinkPathMonitor>();
}

}  // namespace halvex
