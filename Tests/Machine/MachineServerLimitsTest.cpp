#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "Machine/MachineServer.h"
#include "Machine/MachineStatus.h"
#include "Machine/PowerAssertionTable.h"
#include "Platform/IOKit/IOReturn.h"
#include "Platform/Simulated/MachineControl.h"
#include "Platform/Simulated/MachineWire.h"
#include "Platform/Socket/SocketReader.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/SimulatedLaptop.h"
#include "Support/TempDirectory.h"

namespace halvex {
namespace {

/// What the server did with a connection that stayed quiet: "closed" or "open" after
/// waiting up to `seconds` (real time).
std::string quietEnd(UnixSocket& socket, double seconds) {
    socket.setTimeouts(seconds);
    char byte;
    return ::recv(socket.fd(), &byte, 1, 0) == 0 ? "closed" : "open";
}

UnixSocket greeted(const std::string& path, std::string_view service) {
    UnixSocket socket = UnixSocket::connectTo(path);
    socket.setTimeouts(5);
    socket.sendAll(std::string(service) + "\n");
    std::string answer;
    SocketReader reader(socket.fd());
    EXPECT_EQ(reader.readLine(answer, 64), SocketReader::Result::ok);
    EXPECT_EQ(answer, "ok");
    return socket;
}

TEST(MachineServerLimitsTest, QuietConnectionsAreClosedUnlessTheyHoldSomething) {
    test::TempRoot root;
    Machine machine(std::make_shared<ManualClock>(), Machine::defaultModel);
    const std::string path = root.path() + "/var/run/limits.sock";
    MachineServer server(machine, path, MachineServer::Timeouts{0.3, 0.6});
    server.start();

    UnixSocket silent = UnixSocket::connectTo(path);
    EXPECT_EQ(quietEnd(silent, 5), "closed") << "no greeting";
    UnixSocket control = greeted(path, machinewire::controlService);
    EXPECT_EQ(quietEnd(control, 5), "closed") << "an idle control connection";
    UnixSocket smc = greeted(path, machinewire::smcService);
    EXPECT_EQ(quietEnd(smc, 1.5), "open") << "an SMC link stays, as a user client does";

    UnixSocket holder = greeted(path, machinewire::controlService);
    const nlohmann::json create = {{"op", machinewire::op::createAssertion},
                                   {"type", "PreventUserIdleSystemSleep"},
                                   {"level", 255},
                                   {"name", "test"}};
    holder.sendAll(create.dump() + "\n");
    std::string reply;
    SocketReader reader(holder.fd());
    ASSERT_EQ(reader.readLine(reply, 4096), SocketReader::Result::ok);
    EXPECT_EQ(quietEnd(holder, 1.5), "open") << "a connection holding an assertion stays: " << reply;
    server.stop();
}

/// A child of another user that takes what it can and holds it until the object goes:
/// `take` runs in the child as user `uid` and returns how many it got. The child of a
/// process with threads may only make system calls: `take` allocates nothing.
class HolderAsUser {
public:
    HolderAsUser(uid_t uid, const std::function<unsigned()>& take) {
        int report[2];
        int hold[2];
        if (::pipe(report) != 0 || ::pipe(hold) != 0) throw std::runtime_error("pipe");
        child_ = ::fork();
        if (child_ == 0) {
            // Nothing of the parent's stays open here: the hold ends of earlier holders
            // among them, whose children would otherwise never see them close.
            for (int fd = 3; fd < 4096; ++fd) {
                if (fd != report[1] && fd != hold[0]) ::close(fd);
            }
            if (::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(1);
            const unsigned got = take();
            const unsigned char counted[2] = {static_cast<unsigned char>(got >> 8),
                                              static_cast<unsigned char>(got)};
            if (::write(report[1], counted, 2) != 2) ::_exit(1);
            char byte;
            while (::read(hold[0], &byte, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(hold[0]);
        hold_ = hold[1];
        unsigned char counted[2] = {};
        if (::read(report[0], counted, 2) == 2) got_ = (std::size_t(counted[0]) << 8) | counted[1];
        ::close(report[0]);
    }
    ~HolderAsUser() {
        ::close(hold_);
        int status = 0;
        ::waitpid(child_, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    HolderAsUser(const HolderAsUser&) = delete;
    HolderAsUser& operator=(const HolderAsUser&) = delete;

    /// How many it got.
    std::size_t got() const { return got_; }

private:
    pid_t child_ = -1;
    int hold_ = -1;
    std::size_t got_ = 0;
};

/// Opens up to `attempts` SMC links to `address`; how many were greeted. System calls only.
unsigned openSmcLinks(const sockaddr_un& address, int attempts) {
    unsigned greetedCount = 0;
    for (int index = 0; index < attempts; ++index) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) continue;
        timeval bound{2, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
        if (::send(fd, "smc\n", 4, MSG_NOSIGNAL) != 4) continue;
        char answer[3] = {};
        if (::recv(fd, answer, 3, MSG_WAITALL) == 3 && std::memcmp(answer, "ok\n", 3) == 0) ++greetedCount;
    }
    return greetedCount;
}

/// On one control connection to `address`, sends `request` (one line) up to `attempts`
/// times; how many made an assertion. System calls only.
unsigned makeAssertions(const sockaddr_un& address, const std::string& request, int attempts) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) ::_exit(1);
    timeval bound{10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &bound, sizeof bound);
    const char greeting[] = "control\n";
    if (::send(fd, greeting, sizeof greeting - 1, MSG_NOSIGNAL) != sizeof greeting - 1) ::_exit(1);
    char line[512];
    const auto readLine = [&]() -> std::size_t {
        std::size_t length = 0;
        char byte = 0;
        while (::recv(fd, &byte, 1, 0) == 1 && byte != '\n') {
            if (length < sizeof line - 1) line[length++] = byte;
        }
        line[length] = '\0';
        return length;
    };
    readLine();  // the greeting's answer
    unsigned held = 0;
    for (int index = 0; index < attempts; ++index) {
        if (::send(fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) break;
        readLine();
        if (std::strstr(line, "\"id\"") != nullptr) ++held;
    }
    return held;
}

/// A child of another user holding what connections it could get until it goes.
class ConnectionHolder : public HolderAsUser {
public:
    ConnectionHolder(uid_t uid, const sockaddr_un& address, int attempts)
        : HolderAsUser(uid, [&] { return openSmcLinks(address, attempts); }) {}

    /// How many connections were greeted.
    std::size_t greeted() const { return got(); }
};

/// The request that makes one power assertion with a name of `nameLength` bytes.
std::string assertionRequest(std::size_t nameLength) {
    return nlohmann::json{{"op", machinewire::op::createAssertion},
                          {"type", "PreventUserIdleSystemSleep"},
                          {"level", 255},
                          {"name", std::string(nameLength, 'n')}}
               .dump() +
           "\n";
}

/// A child of another user holding what power assertions it could make until it goes.
class AssertionHolder : public HolderAsUser {
public:
    AssertionHolder(uid_t uid, const sockaddr_un& address, int attempts, std::size_t nameLength = 16)
        : AssertionHolder(uid, address, attempts, assertionRequest(nameLength)) {}

    /// How many assertions were made.
    std::size_t held() const { return got(); }

private:
    AssertionHolder(uid_t uid, const sockaddr_un& address, int attempts, const std::string& request)
        : HolderAsUser(uid, [&] { return makeAssertions(address, request, attempts); }) {}
};

// One user may not take the whole table: the application's assertions (the console
// user's) and root's still succeed, and the status stays within one reply.
TEST(MachineServerLimitsTest, OneUserTakingTheAssertionTableLeavesTheConsoleUsersAssertionsWorking) {
    test::SimulatedLaptop laptop;
    const auto address = UnixSocket::address(laptop.socketPath());
    ASSERT_TRUE(address);
    constexpr uid_t consoleUid = 60004;
    laptop.machine().system().setConsoleUser({consoleUid, consoleUid});
    constexpr auto shares = PowerAssertionTable::shares;
    const int everything = static_cast<int>(shares.capacity());
    const AssertionHolder nobody(65534, *address, everything, PowerAssertionTable::maxNameLength);
    EXPECT_EQ(nobody.held(), shares.perUser());
    const AssertionHolder second(65533, *address, everything, PowerAssertionTable::maxNameLength);
    const AssertionHolder third(65532, *address, everything, PowerAssertionTable::maxNameLength);
    EXPECT_EQ(second.held() + third.held(),
              shares.capacity() - shares.reservedForRoot() - shares.reservedForConsole() - nobody.held())
        << "the console user's share and root's stay free";

    const AssertionHolder application(consoleUid, *address, 2);
    EXPECT_EQ(application.held(), 2u) << "the application holds both of its assertions";
    auto root = MachineControl::open();
    ASSERT_NE(root, nullptr);
    const auto created = root->request({{"op", machinewire::op::createAssertion},
                                        {"type", "PreventSystemSleep"},
                                        {"level", 255},
                                        {"name", "root"}});
    ASSERT_TRUE(created);
    EXPECT_EQ(created->at("code"), iokit::kIOReturnSuccess);

    // The status fits in one reply, and shows root's and the console user's first.
    const auto status = MachineControl::open()->request({{"op", machinewire::op::status}});
    ASSERT_TRUE(status && status->value("ok", false)) << "gave no status";
    const auto reading = status->at("status").get<MachineStatus>();
    EXPECT_EQ(reading.assertionsHeld, nobody.held() + second.held() + third.held() + 3);
    ASSERT_EQ(reading.assertions.size(), MachineStatus::maxAssertionsShown);
    for (std::size_t index = 0; index < 3; ++index) {
        EXPECT_TRUE(reading.assertions[index].owner.uid == consoleUid ||
                    reading.assertions[index].owner.uid == 0);
    }
    EXPECT_NE(reading.describe().find(
                  "… and " + std::to_string(reading.assertionsHeld - MachineStatus::maxAssertionsShown) +
                  " more\n"),
              std::string::npos);
}

TEST(MachineServerLimitsTest, OneUserGetsAShareOfTheSlotsAndRootStillGetsIn) {
    test::SimulatedLaptop laptop;
    const auto address = UnixSocket::address(laptop.socketPath());
    ASSERT_TRUE(address);
    const ConnectionHolder nobody(65534, *address, static_cast<int>(MachineServer::maxPerUser) + 16);
    EXPECT_EQ(nobody.greeted(), MachineServer::maxPerUser);
    EXPECT_NE(MachineControl::open(), nullptr) << "root is served while the user holds its share";
}

TEST(MachineServerLimitsTest, TheConsoleUserIsServedWhileOtherUsersHoldTheirShares) {
    test::SimulatedLaptop laptop;
    const auto address = UnixSocket::address(laptop.socketPath());
    ASSERT_TRUE(address);
    constexpr uid_t consoleUid = 60004;
    laptop.machine().system().setConsoleUser({consoleUid, consoleUid});
    std::vector<std::unique_ptr<ConnectionHolder>> hostile;
    std::size_t held = 0;
    for (const uid_t uid : {60001u, 60002u, 60003u}) {
        hostile.push_back(std::make_unique<ConnectionHolder>(uid, *address, int(MachineServer::maxPerUser)));
        held += hostile.back()->greeted();
    }
    EXPECT_EQ(held, MachineServer::maxConnections - MachineServer::reservedForRoot -
                        MachineServer::reservedForConsole);
    const ConnectionHolder console(consoleUid, *address, int(MachineServer::maxPerUser) + 1);
    EXPECT_EQ(console.greeted(), MachineServer::maxPerUser) << "the console user's share is kept";
    EXPECT_NE(MachineControl::open(), nullptr) << "and root's";
}

}  // namespace
}  // namespace halvex
