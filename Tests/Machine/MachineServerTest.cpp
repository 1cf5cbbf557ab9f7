/*
 * Talks to the machine server over its Unix socket and checks both the replies and what they did
 * to the `Machine` behind it. `SimulatedLaptop` supplies a served laptop per test. Ordinary
 * requests go through `MachineControl`, while malformed or oversized input goes through
 * `RawConnection`, which writes text as given. The fixture's `request` opens a new connection per
 * call, so state that belongs to a connection has to be tested with a `MachineControl` the test
 * keeps itself.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "Machine/MachineServer.h"
#include "Platform/Simulated/MachineControl.h"
#include "Platform/Socket/SocketReader.h"
#include "Platform/Socket/UnixSocket.h"
#include "Support/SimulatedLaptop.h"

namespace halvex {
namespace {

using nlohmann::json;

/// A raw connection to the laptop, for what the platform layer never sends.
class RawConnection {
public:
    explicit RawConnection(const std::string& path)
        : socket_(UnixSocket::connectTo(path)), reader_(socket_.fd()) {
        // Bounds each wait, so a server that neither answers nor closes fails the test instead of
        // hanging it.
        socket_.setTimeouts(10);
    }
    void send(const std::string& text) { ASSERT_TRUE(socket_.sendAll(text)); }
    std::string line() {
        // Any result but a complete line gives "<closed>", a timed-out wait included.
        std::string text;
        return reader_.readLine(text, 1 << 20) == SocketReader::Result::ok ? text : "<closed>";
    }

private:
    // Stays declared before `reader_`: members are built in declaration order, and the reader
    // takes this socket's descriptor.
    UnixSocket socket_;
    SocketReader reader_;
};

class MachineServerTest : public ::testing::Test {
protected:
    test::SimulatedLaptop laptop;

    // One request on a connection of its own, which closes on return. A null JSON value comes back
    // when the laptop can't be reached or gives no reply, so a comparison with an expected object
    // fails.
    json request(const json& message) {
        auto control = MachineControl::open();
        EXPECT_NE(control, nullptr);
        if (!control) return {};
        return control->request(message).value_or(json());
    }
};

TEST_F(MachineServerTest, TheSocketIsOpenToEveryUser) {
    struct stat info;
    ASSERT_EQ(::stat(laptop.socketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // The mask drops the file type bits and leaves the permissions. Connecting to a Unix socket
    // takes write permission, hence 0666.
    EXPECT_EQ(info.st_mode & 0777, 0666u);
}

TEST_F(MachineServerTest, ControlRequestsAndTheirErrors) {
    // The cases run in order on one connection, and the status check below depends on that: the
    // refused charge of 140 must leave 40 in place. 1099511627776 is 2^40, an integer too wide for
    // 32 bits, and must be refused rather than cut down. `ok` tells whether the request was
    // understood; a refused assertion call still has `ok` true and puts its result in `code`.
    const std::vector<std::pair<json, json>> cases = {
        {{{"op", "charge"}, {"percent", 40}}, {{"ok", true}}},
        {{{"op", "charge"}, {"percent", 140}}, {{"ok", false}, {"error", "charge must be 0...100"}}},
        {{{"op", "charge"}, {"percent", "forty"}},
         {{"ok", false}, {"error", "missing or invalid \"percent\""}}},
        {{{"op", "plug"}, {"watts", 1099511627776}},
         {{"ok", false}, {"error", "missing or invalid \"watts\""}}},
        {{{"op", "plug"}, {"watts", 60}}, {{"ok", true}}},
        {{{"op", "model"}, {"name", "bclm"}}, {{"ok", true}}},
        {{{"op", "fly"}}, {{"ok", false}, {"error", "unknown operation \"fly\""}}},
        {{{"noop", 1}}, {{"ok", false}, {"error", "invalid request"}}},
        {json::array({1, 2}), {{"ok", false}, {"error", "invalid request"}}},
        {{{"op", "match"}, {"class", "AppleSMC"}}, {{"ok", true}, {"present", true}}},
        {{{"op", "assertion.release"}, {"id", 99}}, {{"ok", true}, {"code", iokit::kIOReturnNotFound}}},
        {{{"op", "assertion.create"}, {"type", "Nap"}, {"level", 255}, {"name", "x"}},
         {{"ok", true}, {"code", iokit::kIOReturnBadArgument}}},
    };
    auto control = MachineControl::open();
    ASSERT_NE(control, nullptr);
    // A missing reply is an empty optional, which equals no JSON value, so a dropped connection
    // fails the case too.
    for (const auto& [message, reply] : cases) EXPECT_EQ(control->request(message), reply) << message.dump();

    const auto status = laptop.machine().status();
    EXPECT_EQ(status.percentage, 40);
    EXPECT_EQ(status.adapterWatts, 60);
    EXPECT_EQ(status.model, "bclm");

    // The status must survive the trip through JSON: the decoded copy has to describe itself
    // exactly as the machine's own does.
    const json reply = request({{"op", "status"}});
    EXPECT_EQ(reply.at("status").get<MachineStatus>().describe(), laptop.machine().status().describe());
}

TEST_F(MachineServerTest, BadLinesAndGreetingsAreAnsweredNotFatal) {
    RawConnection unknown(laptop.socketPath());
    unknown.send("registry\n");
    EXPECT_EQ(unknown.line(), "unknown service");
    EXPECT_EQ(unknown.line(), "<closed>");

    RawConnection control(laptop.socketPath());
    // Greeting and first request arrive in one write, so the server must keep what it has read
    // beyond the greeting's newline.
    control.send("control\n{not json\n");
    EXPECT_EQ(control.line(), "ok");
    EXPECT_EQ(json::parse(control.line()), (json{{"ok", false}, {"error", "invalid request"}}));
    // The 71680 bytes after the valid request have no newline. The server must carry out the
    // unplug first, then give up on the endless line, answer it with an error and close.
    control.send("{\"op\":\"unplug\"}\n" + std::string(70 * 1024, 'x'));
    EXPECT_EQ(json::parse(control.line()), (json{{"ok", true}}));
    EXPECT_EQ(json::parse(control.line()), (json{{"ok", false}, {"error", "invalid request"}}));
    EXPECT_EQ(control.line(), "<closed>");
    EXPECT_FALSE(laptop.machine().status().externalConnected);

    // A short record on the SMC service ends only that connection.
    RawConnection smc(laptop.socketPath());
    smc.send("smc\n");
    EXPECT_EQ(smc.line(), "ok");
    smc.send(std::string(10, '\0'));
    EXPECT_EQ(request({{"op", "plug"}}), (json{{"ok", true}}));
}

TEST_F(MachineServerTest, AssertionsGoWithTheConnectionThatMadeThem) {
    auto owner = MachineControl::open();
    ASSERT_NE(owner, nullptr);
    const json created = owner
                             ->request({{"op", "assertion.create"},
                                        {"type", "PreventSystemSleep"},
                                        {"level", 255},
                                        {"name", "test"}})
                             .value();
    ASSERT_EQ(created.at("code"), 0);
    // The id alone gives no right to release: the request below comes over another connection and
    // gets the same code as an id that doesn't exist.
    const auto id = created.at("id").get<std::uint32_t>();
    ASSERT_EQ(laptop.machine().status().assertions.size(), 1u);

    // Another process cannot release it.
    EXPECT_EQ(request({{"op", "assertion.release"}, {"id", id}}).at("code"), iokit::kIOReturnNotFound);

    owner.reset();
    // The server's connection thread notices the close on its own time.
    const auto clock = SystemClock::shared();
    const double deadline = clock->uptime() + 10;
    // Polls every 2 ms for at most 10 seconds. The check after the loop tells success from running
    // out of time.
    while (!laptop.machine().status().assertions.empty() && clock->uptime() < deadline) {
        SystemSleeper::shared()->sleep(0.002);
    }
    EXPECT_TRUE(laptop.machine().status().assertions.empty());
}

TEST_F(MachineServerTest, ASecondServerDoesNotTakeALiveSocketButReplacesAStaleOne) {
    Machine other(std::make_shared<ManualClock>());
    MachineServer second(other, laptop.socketPath());
    // The failed start must leave both the live socket and `second` usable, since the same object
    // is started again below.
    EXPECT_THROW(second.start(), std::system_error);
    EXPECT_NE(MachineControl::open(), nullptr);  // the first one still serves

    laptop.stop();
    const std::string stale = laptop.socketPath();
    {
        // The inner block ends the listener before `second` starts, so nobody answers at that path
        // any more.
        const UnixSocket leftover = UnixSocket::listenAt(stale, 0600, 1);  // a socket nobody serves
    }
    second.start();
    // The laptop is stopped, so this answer can come only from `other`, built with the default
    // model.
    EXPECT_EQ(MachineControl::open()->request({{"op", "status"}})->at("status").at("model"), "firmware");
    second.stop();

    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the start that must refuse to replace an ordinary file.
    std::ofstream(stale) << "not a socket";
    EXPECT_THROW(second.start(), std::system_error);
    std::ifstream kept(stale);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "not a socket");
}

}  // namespace
}  // namespace halvex
