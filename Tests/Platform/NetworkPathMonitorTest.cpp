/*
 * Tests the decision whether a machine is online, taken from the text of the kernel's IPv4 and
 * IPv6 routing tables. Two helpers build single rows in the kernel's layout, and a table of cases
 * hands both texts to hasDefaultRoute.
 */
#include <gtest/gtest.h>

#include "Platform/Net/NetworkPathMonitor.h"

namespace halvex {
namespace {

const std::string ipv4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

std::string ipv4(const std::string& interface, const std::string& destination, const std::string& flags,
                 const std::string& mask) {
    return interface + "\t" + destination + "\t0100A8C0\t" + flags + "\t0\t0\t100\t" + mask + "\t0\t0\t0\n";
}

// Here the address is 32 hex digits in reading order and the prefix length is hex too, so "40"
// means 64 bits.
std::string ipv6(const std::string& destination, const std::string& prefix, const std::string& flags,
                 const std::string& interface) {
    return destination + " " + prefix +
           " 00000000000000000000000000000000 00 fe800000000000000000000000000001 " +
           "00000400 00000001 00000000 " + flags + " " + interface + "\n";
}

TEST(NetworkPathMonitor, OnlineOnlyWithADefaultRouteThatIsUpAndNotOnLoopback) {
    const std::string zero6(32, '0');
    struct Case {
        const char* name;
        std::string v4;
        std::string v6;
        bool online;
    };
    // Bit 1 of the flags means up and bit 2 means gateway, so 0003 counts and 0002 does not. The
    // value 00200200 lacks the up bit. Rows that are too short or hold bad hex count as no route.
    const Case cases[] = {
        {"nothing", "", "", false},
        {"only the header", ipv4Header, "", false},
        {"ipv4 default", ipv4Header + ipv4("wlan0", "00000000", "0003", "00000000"), "", true},
        {"ipv4 default down", ipv4Header + ipv4("wlan0", "00000000", "0002", "00000000"), "", false},
        {"ipv4 default on loopback", ipv4Header + ipv4("lo", "00000000", "0003", "00000000"), "", false},
        {"ipv4 local network only", ipv4Header + ipv4("eth0", "0000A8C0", "0001", "00FFFFFF"), "", false},
        {"ipv6 default", ipv4Header, ipv6(zero6, "00", "00000003", "eth0"), true},
        {"ipv6 unreachable on loopback", ipv4Header, ipv6(zero6, "00", "00200200", "lo"), false},
        {"ipv6 prefix route", ipv4Header, ipv6("fe800000000000000000000000000000", "40", "00000001", "eth0"),
         false},
        {"garbage", ipv4Header + "wlan0 zz", "1 2 3", false},
        {"bad flags", ipv4Header + ipv4("wlan0", "00000000", "zz", "00000000"), "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hasDefaultRoute(c.v4, c.v6), c.online) << c.name;
    }
}

}  // namespace
}  // namespace halvex
