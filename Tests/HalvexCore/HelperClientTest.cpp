/*
 * Runs the helper client against fake daemons on a socket under a temporary root and checks what
 * it sends, what it makes of replies, and how it behaves when the daemon is slow, broken, foreign
 * or absent. Most tests start a daemon at the path from socketFile, call the client, and compare
 * the error text or the recorded requests. Tests of the application's end first put a call in
 * flight or fill the backlog, then interrupt or finish the client. Those that need another user or
 * a system call filter run that part in a forked child, so that the test process keeps its own
 * rights.
 */
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "Platform/RootPrefix.h"
#include "Platform/Socket/UnixSocket.h"
#include "Platform/UniqueFd.h"
#include "Support/FakeDaemon.h"
#include "Support/PollUntil.h"
#include "Support/TempDirectory.h"
#include "Support/ThreadCalls.h"

namespace halvex {
namespace {

using nlohmann::json;
using test::FakeDaemon;

/// For a reply the fake daemon sends at once: only a fault, never a loaded machine, makes
/// a client wait this long, and a passing test never does.
constexpr double replyTimeout = 20;
/// For a wait that is meant to run out (the daemon answers only after the client gave up,
/// or nothing is sent at all): short, to keep the suite fast.
constexpr double shortTimeout = 0.2;

// The test that reads a status back compares it with these values field by field, so a change here
// has to be made there too.
const std::string statusJSON =
    R"({"version":"1.3.8","protocolVersion":2,"pid":4242,"adapterCut":false,"sleepDisabledByHelper":true,)"
    R"("nativeEnabled":true,"nativeLimit":80,"backend":"nativeMCL","startedAt":789000000.25,)"
    R"("lastHeartbeat":789000100.5})";

/// A successful reply that answers every operation; its id belongs to no request.
const std::string universalReply =
    R"({"id":"00000000-0000-0000-0000-000000000000","ok":true,"bytes":[1,2],"status":)" + statusJSON + "}";

std::string socketFile() {
    // Resolved on each call and not kept in a constant, because the root differs from test to test
    // and one test changes it halfway.
    return RootPrefix::resolve(HelperClient::socketPath);
}

// The daemon lives as long as the returned pointer. Two at the same path must not overlap, which
// is why some tests hold the first in a block of its own.
std::unique_ptr<FakeDaemon> serve(test::FakeScript script) {
    return std::make_unique<FakeDaemon>(socketFile(), std::move(script));
}

/// The text of the HelperError that `operation` throws, or "no error".
std::string helperErrorText(const std::function<void()>& operation) {
    try {
        operation();
        return "no error";
    } catch (const HelperError& error) {
        return error.description();
    }
}

class HelperClientTest : public testing::Test {
protected:
    // Declared before the client, so the temporary root is in place when the client is made and
    // goes only after it.
    test::TempRoot root;
    HelperClient client;
};

struct Operation {
    // The command's name as it is sent, since a rejection without text is expected to read "helper
    // rejected " followed by it.
    std::string name;
    std::function<void(const HelperClient&)> run;
};

/// Every throwing operation, with the arguments the tests send.
std::vector<Operation> throwingOperations() {
    // The empty arguments in the plain call leave the optional request fields out. Operations
    // shown without a time-out use the client's own.
    return {
        {"status", [](const HelperClient& c) { c.status(replyTimeout); }},
        {"smcRead", [](const HelperClient& c) { c.smcRead("BUIC", replyTimeout); }},
        {"smcWrite",
         [](const HelperClient& c) {
             c.smcWrite("bfD0", {70, 0, 0, 0}, replyTimeout);
         }},
        {"nativeSet", [](const HelperClient& c) { c.nativeSet(70); }},
        {"nativeClear", [](const HelperClient& c) { c.nativeClear(); }},
        {"adapterCut", [](const HelperClient& c) { c.setAdapterCut(true); }},
        {"sleepDisabled", [](const HelperClient& c) { c.setSleepDisabled(false); }},
        {"magsafeLED", [](const HelperClient& c) { c.setMagSafeLED(3); }},
        {"lowPowerMode", [](const HelperClient& c) { c.setLowPowerMode(true); }},
        {"shutdown", [](const HelperClient& c) { c.shutdown(); }},
        {"nativeEnable",
         [](const HelperClient& c) { c.call(HelperCommand::nativeEnable, {}, {}, {}, {}, replyTimeout); }},
    };
}

// The missing file is noticed before any connection is tried. Throwing operations name the cause,
// ping turns it into false, heartbeat swallows it, and probe reports it as a state of its own.
TEST_F(HelperClientTest, WithoutASocketFileNothingIsSentAndEveryOperationSaysNotInstalled) {
    EXPECT_FALSE(client.isSocketPresent());
    for (const Operation& operation : throwingOperations()) {
        EXPECT_EQ(helperErrorText([&] { operation.run(client); }), "Helper is not installed")
            << operation.name;
    }
    EXPECT_FALSE(client.ping());
    client.heartbeat();
    EXPECT_EQ(client.probe(shortTimeout), HelperProbe::missingSocket());
    EXPECT_EQ(client.probe(shortTimeout).summary(), "no socket");
}

TEST_F(HelperClientTest, EachOperationSendsItsCommandWithOnlyItsFields) {
    const auto daemon = serve(FakeDaemon::replying(universalReply));
    struct Case {
        std::function<void()> run;
        json expected;
    };
    // A case has to send exactly one request, because the requests are matched with the cases by
    // position further down. A probe is seen by the daemon as a plain status command.
    const std::vector<Case> cases = {
        {[&] { EXPECT_TRUE(client.ping()); }, {{"command", "ping"}}},
        {[&] { EXPECT_EQ(client.status(replyTimeout).pid, 4242); }, {{"command", "status"}}},
        {[&] { EXPECT_TRUE(client.probe(replyTimeout).isConnected()); }, {{"command", "status"}}},
        {[&] {
             EXPECT_EQ(client.smcRead("BUIC", replyTimeout), (HelperBytes{1, 2}));
         },
         {{"command", "smcRead"}, {"key", "BUIC"}}},
        {[&] {
             client.smcWrite("bfD0", {70, 0, 0, 0}, replyTimeout);
         },
         {{"command", "smcWrite"}, {"key", "bfD0"}, {"bytes", {70, 0, 0, 0}}}},
        {[&] { client.nativeSet(70); }, {{"command", "nativeSet"}, {"value", 70}}},
        {[&] { client.nativeClear(); }, {{"command", "nativeClear"}}},
        {[&] { client.setAdapterCut(true); }, {{"command", "adapterCut"}, {"flag", true}}},
        {[&] { client.setSleepDisabled(false); }, {{"command", "sleepDisabled"}, {"flag", false}}},
        {[&] { client.setMagSafeLED(3); }, {{"command", "magsafeLED"}, {"value", 3}}},
        {[&] { client.setLowPowerMode(true); }, {{"command", "lowPowerMode"}, {"flag", true}}},
        {[&] { client.heartbeat(); }, {{"command", "heartbeat"}}},
        {[&] { client.shutdown(); }, {{"command", "shutdown"}}},
        {[&] { client.call(HelperCommand::nativeDisable, {}, {}, {}, {}, replyTimeout); },
         {{"command", "nativeDisable"}}},
    };
    for (const Case& c : cases) c.run();

    const std::vector<std::string> requests = daemon->requests();
    // Stops the test on a different count, which would put the indexes below out of step or past
    // the end.
    ASSERT_EQ(requests.size(), cases.size());
    std::set<std::string> ids;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        json request = json::parse(requests[i]);
        ASSERT_TRUE(request["id"].is_string()) << requests[i];
        // 36 is the length of a UUID in text form: 32 hexadecimal digits and 4 hyphens.
        EXPECT_EQ(request["id"].get<std::string>().size(), 36u);
        ids.insert(request["id"].get<std::string>());
        // With the id gone, the whole object must equal the expected one, so a field sent without
        // need, even as null, fails the test.
        request.erase("id");
        EXPECT_EQ(request, cases[i].expected);
    }
    // The set drops duplicates, so equal sizes mean that no two requests shared an id.
    EXPECT_EQ(ids.size(), cases.size());
}

TEST_F(HelperClientTest, ReturnsWhatTheReplyCarries) {
    const auto daemon = serve(FakeDaemon::replying(universalReply));
    const HelperStatus status = client.status(replyTimeout);
    // The three flags are, in order, adapterCut, sleepDisabledByHelper and nativeEnabled; the
    // closing 2 is the protocol version, although the JSON has it near the front.
    EXPECT_EQ(status, HelperStatus("1.3.8", 4242, false, true, true, 80, "nativeMCL", Date{789000000.25},
                                   Date{789000100.5}, 2));
    EXPECT_EQ(client.probe(replyTimeout), HelperProbe::connected(status));
    EXPECT_EQ(client.probe(replyTimeout).summary(), "connected (v1.3.8, protocol 2)");
    EXPECT_EQ(client.call(HelperCommand::ping, {}, {}, {}, {}, replyTimeout).bytes, (HelperBytes{1, 2}));
}

TEST_F(HelperClientTest, ARejectionCarriesTheDaemonsTextOrNamesTheCommand) {
    for (const Operation& operation : throwingOperations()) {
        // A new daemon for each operation, destroyed at the end of the pass, which frees the path
        // for the next one.
        const auto bare = serve(FakeDaemon::replying(R"({"id":"X","ok":false})"));
        EXPECT_EQ(helperErrorText([&] { operation.run(client); }), "helper rejected " + operation.name);
    }
    const auto daemon =
        serve(FakeDaemon::replying(R"({"id":"X","ok":false,"error":"key bfD0 is not writable"})"));
    EXPECT_EQ(helperErrorText([&] { client.smcWrite("bfD0", {1}, replyTimeout); }),
              "key bfD0 is not writable");
    // The two calls that do not throw: ping makes false of a rejection, and heartbeat drops it.
    EXPECT_FALSE(client.ping());
    client.heartbeat();
}

// A reply that says ok but lacks its result fails only the operations that need one. A write and a
// ping need nothing more than ok, so they succeed on the same reply.
TEST_F(HelperClientTest, MissingResultsAreInvalidResponses) {
    const auto daemon = serve(FakeDaemon::replying(R"({"id":"X","ok":true})"));
    EXPECT_EQ(helperErrorText([&] { client.smcRead("BUIC", replyTimeout); }),
              "Invalid helper response: missing SMC bytes");
    EXPECT_EQ(helperErrorText([&] { client.status(replyTimeout); }),
              "Invalid helper response: missing status");
    // The probe carries the bare reason, without the "Invalid helper response" that the thrown
    // error puts before it.
    EXPECT_EQ(client.probe(replyTimeout), HelperProbe::failed("missing status"));
    EXPECT_EQ(client.probe(replyTimeout).summary(), "failed: missing status");
    EXPECT_EQ(helperErrorText([&] { client.smcWrite("bfD0", {1}, replyTimeout); }), "no error");
    EXPECT_TRUE(client.ping());
}

// The newline, not the end of a single read, marks the end of a reply. In the first part the JSON
// is split inside its byte list and the newline comes alone; in the second a rejection and garbage
// follow the newline and must not change the result.
TEST_F(HelperClientTest, AReplyInPiecesIsReadWholeAndBytesAfterTheNewlineAreIgnored) {
    {
        const auto daemon =
            serve(FakeDaemon::replyingInPieces({R"({"id":"X",)", R"("ok":true,"bytes":[7,)", "8]}", "\n"}));
        EXPECT_EQ(client.smcRead("BUIC", replyTimeout), (HelperBytes{7, 8}));
    }
    const auto daemon = serve(FakeDaemon::sending(R"({"id":"X","ok":true,"bytes":[9]})"
                                                  "\n{\"id\":\"Y\",\"ok\":false}\ngarbage"));
    EXPECT_EQ(client.smcRead("BUIC", replyTimeout), (HelperBytes{9}));
}

TEST_F(HelperClientTest, ALargeReplyBelowTheCapIsAccepted) {
    // 524,288 letters, compared in full at the end, so a reply cut short or joined wrongly would
    // show.
    const std::string text(512 * 1024, 'a');
    const auto daemon = serve(FakeDaemon::replying(R"({"id":"X","ok":true,"stringValue":")" + text + "\"}"));
    EXPECT_EQ(client.call(HelperCommand::ping, {}, {}, {}, {}, replyTimeout).stringValue, text);
}

TEST_F(HelperClientTest, ZeroAndNegativeTimeOutsStillWaitForTheReply) {
    const auto daemon = serve(FakeDaemon::replying(universalReply));
    // Such a time-out stands for half a second, which a loaded machine may now and then
    // keep the fake daemon from answering in: a try that runs out must have waited it out,
    // and the reply must come within a few tries.
    constexpr int tries = 10;
    for (const double timeout : {0.0, -1.0, -1e9, 1e-9}) {
        std::optional<HelperBytes> reply;
        // Ends at the first reply. Only a time-out allows another try; an error of another kind
        // stops the test.
        for (int attempt = 0; attempt < tries && !reply; ++attempt) {
            const auto start = std::chrono::steady_clock::now();
            try {
                reply = client.smcRead("BUIC", timeout);
            } catch (const HelperError& error) {
                const std::chrono::duration<double> waited = std::chrono::steady_clock::now() - start;
                ASSERT_EQ(error.kind(), HelperError::Kind::timeout) << timeout << ": " << error.description();
                // Slightly less than the half second meant, which leaves room for rounding and
                // timers. Giving up at once, as a time-out of zero taken literally would, stays
                // far below it.
                ASSERT_GE(waited.count(), 0.45) << timeout << ": gave up without waiting for the reply";
            }
        }
        EXPECT_EQ(reply, std::optional<HelperBytes>(HelperBytes{1, 2}))
            << timeout << ": no reply in " << tries << " tries";
    }
}

// Four threads with a client each send five pings, so 20 successes are expected; a reply lost or
// handed to the wrong call would lower the count.
TEST_F(HelperClientTest, ConcurrentCallsShareNothing) {
    const auto daemon = serve(FakeDaemon::replying(universalReply));
    std::vector<std::thread> threads;
    std::atomic<int> successes = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            const HelperClient own;
            for (int i = 0; i < 5; ++i) successes += own.ping() ? 1 : 0;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(successes, 20);
}

// At the application's end a daemon that has stopped answering held every call in flight for
// its time-out. An interrupt ends the call in flight at once, of whichever copy of the client,
// and every later one without a connection.
TEST_F(HelperClientTest, AnInterruptEndsTheCallInFlightAndEveryLaterOne) {
    // This daemon holds its reply back until the client has hung up, so the call in flight cannot
    // end by being answered.
    const auto daemon = serve(FakeDaemon::replyingAfterHangUp(universalReply));
    const HelperClient copy = client;
    auto inFlight = std::async(std::launch::async,
                               [&copy] { return helperErrorText([&copy] { copy.status(replyTimeout); }); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The interrupt must meet a call that is already waiting, so the test goes on only when the
    // daemon has recorded the request. The deadline keeps a broken client from hanging the suite.
    while (daemon->requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(daemon->requests().size(), 1u);
    EXPECT_FALSE(client.interrupted());

    client.interrupt();
    // Half the call's own time-out, 10 of 20 seconds: a call that ends within it was ended by the
    // interrupt and did not simply run out.
    ASSERT_EQ(inFlight.wait_for(std::chrono::duration<double>(replyTimeout / 2)), std::future_status::ready)
        << "the call waited for the daemon";
    const std::string interrupted = "Helper connection failed: interrupted: the application is ending";
    EXPECT_EQ(inFlight.get(), interrupted);
    // The interrupt was given to the original, so copies share this state.
    EXPECT_TRUE(copy.interrupted());
    EXPECT_EQ(helperErrorText([this] { client.status(replyTimeout); }), interrupted);
    EXPECT_EQ(client.probe(replyTimeout).summary(), "failed: " + interrupted);
    // Still the one request from before: the later status and probe failed without reaching the
    // daemon.
    EXPECT_EQ(daemon->requests().size(), 1u);
    // A client made on its own, not copied, is unaffected, so the state belongs to a client and
    // its copies and not to the process.
    EXPECT_FALSE(HelperClient().interrupted());
}

// At the application's end a daemon that has stopped answering must hold the quit no longer
// than the time the quit gives it, and must still get what is handed back: a change sent whole
// counts as done and stays on its socket; a read fails. The call in flight stops waiting at
// once, of whichever copy of the client.
TEST_F(HelperClientTest, AtTheEndACallInFlightStopsWaitingAndLeavesItsChangeToTheDaemon) {
    const auto daemon = serve(FakeDaemon::replyingAfterHangUp(universalReply));
    const HelperClient copy = client;
    auto inFlight = std::async(std::launch::async, [&copy] {
        return helperErrorText([&copy] { copy.smcWrite("bfD0", {70, 0, 0, 0}, replyTimeout); });
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (daemon->requests().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The recorded request shows that the write was sent whole, which is the condition for
    // counting it as done below.
    ASSERT_EQ(daemon->requests().size(), 1u);
    EXPECT_FALSE(copy.finishing());

    // Gives 20 seconds, yet the call must return within 10: a change already sent does not use up
    // the time allowed.
    client.finishWithin(replyTimeout);
    ASSERT_EQ(inFlight.wait_for(std::chrono::duration<double>(replyTimeout / 2)), std::future_status::ready)
        << "the call in flight waited for the daemon";
    EXPECT_EQ(inFlight.get(), "no error");
    EXPECT_TRUE(copy.finishing());
    // The allowance has hardly begun, so finishing and having no time left are told apart.
    EXPECT_FALSE(copy.finishTimeUp());
    EXPECT_FALSE(copy.interrupted());
}

TEST_F(HelperClientTest, AtTheEndChangesForADaemonThatDoesNotAnswerAreLeftOnItsSocketInOrder) {
    // A daemon that has stopped: its socket listens, and nothing is accepted until it goes on.
    UnixSocket daemon = UnixSocket::listenAt(socketFile(), 0666, 16);
    client.finishWithin(shortTimeout);
    const auto began = std::chrono::steady_clock::now();
    // The first waits out the time left, the others do not wait at all.
    EXPECT_EQ(helperErrorText([this] { client.smcWrite("bfF0", {2, 0, 0, 0}, replyTimeout); }), "no error");
    // The first call used up the 0.2 seconds, which is why the ones after it no longer wait for a
    // reply.
    EXPECT_TRUE(client.finishTimeUp());
    EXPECT_EQ(helperErrorText([this] { client.setAdapterCut(false); }), "no error");
    EXPECT_EQ(helperErrorText([this] { client.setSleepDisabled(false); }), "no error");
    // A read is worth nothing without its answer, so it fails where a change counts as done. Its
    // request is sent all the same and turns up in the list below.
    EXPECT_EQ(helperErrorText([this] { client.status(replyTimeout); }), "Helper did not respond in time");
    EXPECT_FALSE(client.probe(replyTimeout).isConnected());
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count(),
              replyTimeout / 2)
        << "a call waited for its own time-out";

    // Going on, the daemon finds every request whole, in the order sent.
    std::vector<std::string> commands;
    // Five connections: three changes, the status and the probe, which also asks for status.
    // Connections are accepted in the order they were made, so the list shows the order of
    // sending.
    for (int connection = 0; connection < 5; ++connection) {
        UnixSocket accepted = daemon.accept();
        ASSERT_TRUE(accepted.valid());
        accepted.setTimeouts(replyTimeout);
        const ReceivedLine received = accepted.receiveLine(HelperClient::maxReplyBytes);
        // A whole line proves that the request went out up to its newline before the client closed
        // its end.
        ASSERT_TRUE(received.line().has_value()) << "request " << connection << " is not whole";
        commands.push_back(json::parse(*received.line())["command"].get<std::string>());
    }
    EXPECT_EQ(commands,
              (std::vector<std::string>{"smcWrite", "adapterCut", "sleepDisabled", "status", "status"}));
}

TEST_F(HelperClientTest, AtTheEndAChangeStillReachesADaemonWhoseBacklogIsFullForAMoment) {
    // Others keep the daemon's backlog full; it takes one of them a moment after the time
    // for replies has run out.
    UnixSocket daemon = UnixSocket::listenAt(socketFile(), 0666, 0);
    const UnixSocket crowd = UnixSocket::connectTo(socketFile());
    ASSERT_TRUE(crowd.valid());
    // No time at all for replies: the change below has to get through although the time is already
    // up.
    client.finishWithin(0);
    ASSERT_TRUE(client.finishTimeUp());
    // Accepting one connection after 50 milliseconds frees a place while the client is trying to
    // connect.
    auto draining = std::async(std::launch::async, [&daemon] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return daemon.accept().valid();
    });
    EXPECT_EQ(helperErrorText([this] { client.setSleepDisabled(false); }), "no error");
    ASSERT_TRUE(draining.get());
    // Looks without waiting whether a connection is there, because accept would block for good if
    // the change had never arrived.
    pollfd waiting{daemon.fd(), POLLIN, 0};
    ASSERT_EQ(::poll(&waiting, 1, 0), 1) << "the change never reached the daemon";
    UnixSocket accepted = daemon.accept();
    ASSERT_TRUE(accepted.valid());
    accepted.setTimeouts(replyTimeout);
    const ReceivedLine received = accepted.receiveLine(HelperClient::maxReplyBytes);
    ASSERT_TRUE(received.line().has_value());
    EXPECT_EQ(json::parse(*received.line())["command"], "sleepDisabled");
}

/// One failing daemon, and what `status` and `probe` make of it.
struct FailureCase {
    // Also becomes part of the test's name, so it may hold only letters and digits.
    std::string name;
    // Builds the daemon, socket or file and returns what keeps it alive during the test; null
    // where nothing has to be held.
    std::function<std::shared_ptr<void>()> setUp;
    std::string errorText;
    std::string probeSummary;
    /// The client's time-out: long where the daemon answers or hangs up at once, short
    /// only where the time-out running out is what the case shows.
    double timeout = replyTimeout;
};

// GoogleTest finds this through the argument's namespace and prints the case's name in messages
// instead of the raw bytes of the structure.
void PrintTo(const FailureCase& value, std::ostream* out) {
    *out << value.name;
}

std::function<std::shared_ptr<void>()> serving(test::FakeScript script) {
    // Creation is put off until the test runs. The cases are built when the suite is registered,
    // before the fixture has made the temporary root in which the socket belongs.
    return [script] { return std::shared_ptr<void>(serve(script)); };
}

// Binds a socket of the given type at the daemon's path without listening. The descriptor closes
// with the last copy of the returned pointer, which remembers how to destroy it although its type
// is void.
std::shared_ptr<void> socketOfType(int type) {
    auto fd = std::make_shared<UniqueFd>(::socket(AF_UNIX, type, 0));
    const auto address = UnixSocket::address(socketFile());
    if (::bind(fd->get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        ADD_FAILURE() << "bind failed";
    }
    return fd;
}

class HelperClientFailureTest : public testing::TestWithParam<FailureCase> {
protected:
    test::TempRoot root;
    HelperClient client;
};

TEST_P(HelperClientFailureTest, StatusThrowsItsTextAndProbeSummarisesIt) {
    // Held to the end of the test because status and probe make a connection each, and the daemon
    // has to fail both in the same way.
    const auto fixture = GetParam().setUp();
    EXPECT_EQ(helperErrorText([&] { client.status(GetParam().timeout); }), GetParam().errorText);
    const HelperProbe probe = client.probe(GetParam().timeout);
    EXPECT_EQ(probe.summary(), GetParam().probeSummary);
    EXPECT_FALSE(probe.isConnected());
}

const std::string timedOut = "Helper did not respond in time";
const std::string notRunning = "Helper is installed but not running";
// Expected for plain garbage and for an empty line alike, since both go wrong at the first byte.
const std::string notJSON = "Invalid helper response: the data is not valid JSON (at byte 1)";
// The system's text for EPROTOTYPE, which a stream socket gets when it connects to a datagram one.
const std::string protocolType = "Helper connection failed: Protocol wrong type for socket";
const std::string reset = "Helper connection failed: Connection reset by peer";

// Several different failures share one text. A daemon that closes without a reply, stops in the
// middle of a line or sends too much without a newline is reported as timed out, though the client
// need not wait for its time-out to learn it. Only the case that answers after the client has hung
// up runs its time-out down, so it alone has the short one.
INSTANTIATE_TEST_SUITE_P(
    Daemons, HelperClientFailureTest,
    testing::Values(
        FailureCase{"NoSocketFile", [] { return std::shared_ptr<void>(); }, "Helper is not installed",
                    "no socket"},
        FailureCase{"BoundNotListening",
                    [] { return std::make_shared<FakeDaemon>(socketFile(), FakeDaemon::Mode::boundOnly); },
                    notRunning, "socket present, not listening"},
        FailureCase{"PlainFileAtSocketPath",
                    [] {
                        // A file that is no socket refuses the connection just as a bound socket
                        // without a listener does, so both cases expect the same result.
                        std::ofstream(socketFile()) << "stale";
                        return std::shared_ptr<void>();
                    },
                    notRunning, "socket present, not listening"},
        FailureCase{"DatagramSocket", [] { return socketOfType(SOCK_DGRAM); }, protocolType,
                    "failed: " + protocolType},
        FailureCase{"ClosesWithoutReply", serving(FakeDaemon::closingWithoutReply()), timedOut, "timed out"},
        FailureCase{
            "RepliesAfterTheTimeOut",
            serving(FakeDaemon::replyingAfterHangUp(R"({"id":"X","ok":true,"status":)" + statusJSON + "}")),
            timedOut, "timed out", shortTimeout},
        FailureCase{"SendsOneMebibyteWithoutNewline", serving(FakeDaemon::flooding(1024 * 1024 + 64 * 1024)),
                    timedOut, "timed out"},
        FailureCase{"SendsPartOfALineAndCloses", serving(FakeDaemon::sending(R"({"id":"X","ok":true)")),
                    timedOut, "timed out"},
        FailureCase{"ResetsTheConnection", serving(FakeDaemon::resettingAfterRequest()), reset,
                    "failed: " + reset},
        FailureCase{"RepliesNotJSON", serving(FakeDaemon::replying("garbage")), notJSON,
                    "failed: " + notJSON},
        FailureCase{"RepliesAnEmptyLine", serving(FakeDaemon::replying("")), notJSON, "failed: " + notJSON},
        FailureCase{"RepliesAnArray", serving(FakeDaemon::replying("[1]")),
                    "Invalid helper response: the data is not a JSON object",
                    "failed: Invalid helper response: the data is not a JSON object"},
        FailureCase{"RepliesABadStatus",
                    serving(FakeDaemon::replying(R"({"id":"X","ok":true,"status":{"version":"1"}})")),
                    R"(Invalid helper response: missing value for key "status.pid")",
                    R"(failed: Invalid helper response: missing value for key "status.pid")"},
        FailureCase{"RejectsWithoutText", serving(FakeDaemon::replying(R"({"id":"X","ok":false})")),
                    "helper rejected status", "failed: helper rejected status"},
        FailureCase{"RejectsWithText",
                    serving(FakeDaemon::replying(R"({"id":"X","ok":false,"error":"SMC unavailable"})")),
                    "SMC unavailable", "failed: SMC unavailable"},
        FailureCase{"AnswersWithoutStatus", serving(FakeDaemon::replying(R"({"id":"X","ok":true})")),
                    "Invalid helper response: missing status", "failed: missing status"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return info.param.name; });

TEST_F(HelperClientTest, ASendThatCannotFinishFailsTheExchange) {
    // Nobody accepts, so the socket buffer fills and the send times out.
    const FakeDaemon daemon(socketFile(), FakeDaemon::Mode::listeningOnly);
    // The bytes travel as a JSON array, where each 7 takes a digit and mostly a comma: about one
    // mebibyte of text, which is more than the socket takes in while nobody reads.
    const HelperBytes huge(512 * 1024, 7);
    EXPECT_EQ(helperErrorText([&] { client.smcWrite("bfD0", huge, 0.1); }),
              "Helper connection failed: send failed");
}

TEST_F(HelperClientTest, TheSocketPathMayHave103BytesButNotMore) {
    // The socket's path below the root and the slash that joins the prefix to the filler. The path
    // has 31 bytes, which makes 32.
    const std::size_t fixedPart = HelperClient::socketPath.size() + 1;
    for (const std::size_t length : {std::size_t{103}, std::size_t{104}}) {
        // The filler brings the full path to the wanted length: a root of 20 bytes and a length of
        // 103 need 103 - 32 - 20 = 51 letters. The subtraction is unsigned, so the root's path may
        // have at most 71 bytes.
        const std::string prefix =
            root.path() + "/" + std::string(length - fixedPart - root.path().size(), 'p');
        RootPrefix::overrideForProcess(prefix);
        std::filesystem::create_directories(prefix + "/var/run");
        ASSERT_EQ(socketFile().size(), length);
        if (length == 103) {
            const auto daemon = serve(FakeDaemon::replying(universalReply));
            EXPECT_TRUE(client.ping());
        } else {
            // Something has to exist at the path, or a missing file could be the reason for the
            // failure instead of the length.
            std::ofstream(socketFile()) << "";
            EXPECT_EQ(helperErrorText([&] { client.status(1); }),
                      "Helper connection failed: socket path too long");
            EXPECT_EQ(client.probe(1).summary(), "failed: Helper connection failed: socket path too long");
        }
    }
}

/// What `work` returns when run in a child process of its own, which then ends with
/// status 0 (its wait status goes to `status`). No other thread may run here, so that
/// the child may allocate freely.
std::string reportOfChild(const std::function<std::string()>& work, int& status) {
    // Stays -1 when no child could be started or awaited. WIFEXITED is false for that value, so
    // the callers' check fails and does not mistake it for a good exit.
    status = -1;
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    UniqueFd readEnd(fds[0]);
    UniqueFd writeEnd(fds[1]);
    const pid_t child = ::fork();
    if (child < 0) return "no child";
    // The child writes its report and leaves through _exit, which runs no exit handlers and no
    // destructors: the test's objects, copied by the fork, are cleaned up by the parent alone.
    if (child == 0) {
        readEnd.reset();
        const std::string report = work();
        [[maybe_unused]] const auto written = ::write(writeEnd.get(), report.data(), report.size());
        ::_exit(0);
    }
    // The parent must give up its own copy of the write end, or the loop below would never see the
    // end of the data.
    writeEnd.reset();
    std::string report;
    char buffer[512];
    // Reads to the end before waiting for the child. In the other order a report larger than the
    // pipe's buffer would block the child in write and the parent in waitpid.
    for (ssize_t n; (n = ::read(readEnd.get(), buffer, sizeof buffer)) > 0;) report.append(buffer, n);
    if (::waitpid(child, &status, 0) != child) status = -1;
    return report;
}

/// From now on, in this process, socket(2) fails with EMFILE (as when no descriptor is
/// left) and every other system call works: the sanitizers' checks need descriptors of
/// their own, so the limit on descriptors cannot be what makes it fail. Whether it could.
bool failSocketCreation() {
    // The filter's return value holds the action in its upper bits and the error number in its
    // lower sixteen, which the mask picks out.
    constexpr unsigned denied = SECCOMP_RET_ERRNO | (EMFILE & SECCOMP_RET_DATA);
    // Four steps: load the system call's number; compare it with socket, going on to the next step
    // if equal and skipping one if not; return the error; or allow the call.
    sock_filter program[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_socket, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, denied),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter{static_cast<unsigned short>(std::size(program)), program};
    // The kernel lets a process without privileges install a filter only after it has given up
    // gaining new ones. Neither step can be undone, so this must be called in a child.
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) == 0;
}

TEST_F(HelperClientTest, ASocketThatCannotBeCreatedIsAConnectionFailure) {
    // With a file at the path, the client gets as far as creating its socket instead of reporting
    // that the helper is not installed.
    std::ofstream(socketFile()) << "";
    // In a child of its own, which alone loses its sockets.
    int status = 0;
    const std::string report = reportOfChild(
        [&]() -> std::string {
            // The reason is read straight after the failure, before another call can change errno,
            // and goes back as text because the child cannot skip the test itself.
            if (!failSocketCreation()) return "no filter: " + std::generic_category().message(errno);
            return helperErrorText([&] { client.status(1); }) + "|" + client.probe(1).summary();
        },
        status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    // Checked after the exit status, so a child that crashed fails the test and only a kernel
    // without filters skips it.
    if (report.starts_with("no filter: ")) GTEST_SKIP() << "this kernel filters no system call: " << report;
    EXPECT_EQ(report,
              "Helper connection failed: socket() failed|failed: Helper connection failed: socket() failed");
}

TEST_F(HelperClientTest, ASocketThatRefusesThisUserIsPermissionDenied) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    // The folders must be searchable by the child; the socket itself is root's alone.
    for (const std::string& dir : {root.path(), root.path() + "/var", root.path() + "/var/run"}) {
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    }
    const FakeDaemon daemon(socketFile(), FakeDaemon::Mode::listeningOnly);
    // Connecting to a socket file needs write permission on it, which this mode leaves to the
    // owner, root.
    ASSERT_EQ(::chmod(socketFile().c_str(), 0600), 0);

    int status = 0;
    const std::string report = reportOfChild(
        [&]() -> std::string {
            // The order matters: supplementary groups and group ids go first, because after the
            // user id has changed the process no longer has the right to change them.
            if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                ::setresuid(65534, 65534, 65534) != 0) {
                // Returned in place of the expected text, so a failed change of user shows up as a
                // mismatch that names its cause.
                return "could not drop to uid 65534";
            }
            return client.probe(1).summary() + "|" + helperErrorText([&] { client.status(1); });
        },
        status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(report, "permission denied on socket|Helper is running but refused this user's connection");
}

// Where the run folder is writable by others, another user may bind the daemon's path
// first and answer as the daemon.
TEST_F(HelperClientTest, ASocketServedByAnotherUserIsNotBelieved) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to run a child as another user";
    for (const std::string& dir : {root.path(), root.path() + "/var"})
        ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    // Lets the child create a socket in this folder after it has stopped being root.
    ASSERT_EQ(::chmod((root.path() + "/var/run").c_str(), 0777), 0);

    // Two pipes keep the processes in step: through ready the child says that its socket is up,
    // and through done the parent tells it to finish, by closing its end.
    int ready[2];
    int done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    UniqueFd readyRead(ready[0]), readyWrite(ready[1]), doneRead(done[0]), doneWrite(done[1]);
    // No other thread runs here, so the child may allocate freely.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        readyRead.reset();
        // The child's copy of this end has to go, or its read on done would never end when the
        // parent closes its own.
        doneWrite.reset();
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0) {
            ::_exit(1);
        }
        // Sent back as the exit status, the only result the parent collects: 0 means that no
        // request was received.
        unsigned char requests = 0;
        {
            const FakeDaemon impostor(socketFile(), FakeDaemon::replying(universalReply));
            if (::write(readyWrite.get(), "r", 1) != 1) ::_exit(1);
            char byte;
            [[maybe_unused]] const auto ended = ::read(doneRead.get(), &byte, 1);
            requests = static_cast<unsigned char>(impostor.requests().size());
        }
        ::_exit(requests);
    }
    // If the child dies before it has written, the read below now returns 0 and the assertion
    // fails, where an open copy here would leave it blocked.
    readyWrite.reset();
    doneRead.reset();
    char byte = 0;
    ASSERT_EQ(::read(readyRead.get(), &byte, 1), 1);

    // The connection itself succeeds, since the impostor listens; the refusal comes from the user
    // id of the process at the other end.
    EXPECT_EQ(helperErrorText([&] { client.status(5); }),
              "Helper connection failed: the socket is served by another user (uid 65534)");
    EXPECT_FALSE(client.ping());
    EXPECT_EQ(client.probe(5).summary(),
              "failed: Helper connection failed: the socket is served by another user (uid 65534)");
    // Closing the pipe ends the child's read. It then counts its requests and exits.
    doneWrite.reset();
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    // Status, ping and probe have all been tried by now, so 0 means that each gave up before
    // sending.
    EXPECT_EQ(WEXITSTATUS(status), 0) << "requests sent to the impostor";
}

// Nothing wakes a connect that waits for room in a full backlog: the end of the application
// and an interrupt still cut it short at once, not when its own time-out (an hour here) runs out.
TEST_F(HelperClientTest, AConnectWaitingForRoomInAFullBacklogIsCutShortByTheEndAndByAnInterrupt) {
    struct Case {
        const char* name;
        std::function<void(const HelperClient&)> cut;
        std::string expected;
    };
    const Case cases[] = {
        {"the end", [](const HelperClient& c) { c.finishWithin(replyTimeout); },
         "Helper connection failed: the application is ending"},
        {"an interrupt", [](const HelperClient& c) { c.interrupt(); },
         "Helper connection failed: interrupted: the application is ending"},
    };
    for (const Case& item : cases) {
        // New for each case, because an interrupt or a finish lasts for the life of a client and
        // would spoil the next one.
        const HelperClient fresh;
        UnixSocket daemon = UnixSocket::listenAt(socketFile(), 0666, 0);
        // Takes the one place that a backlog of 0 leaves, so the call below has to wait in
        // connect.
        const UnixSocket crowd = UnixSocket::connectTo(socketFile());
        ASSERT_TRUE(crowd.valid()) << item.name;
        auto inFlight = std::async(std::launch::async, [&fresh] {
            // A change is used, yet an error is expected: it counts as done only once sent whole,
            // and here there was no connection to send it on.
            return helperErrorText(
                [&fresh] { fresh.call(HelperCommand::adapterCut, {}, {}, {}, false, 3600); });
        });
        // Once it waits at the full backlog.
        ASSERT_TRUE(test::pollUntil(30, [] { return test::threadsIn(SYS_connect) > 0; })) << item.name;
        // Given only when a thread is seen inside connect; earlier, the call might notice the end
        // before connecting and the wait would go untested.
        item.cut(fresh);
        // Sixty seconds is generous for a loaded machine and still far below the hour the call
        // allows itself.
        ASSERT_EQ(inFlight.wait_for(std::chrono::seconds(60)), std::future_status::ready)
            << item.name << ": the connect waited out its own time-out";
        EXPECT_EQ(inFlight.get(), item.expected) << item.name;
        // The path has to be free before the next case can listen there.
        std::filesystem::remove(socketFile());
    }
}

// The console socket, where only root and the console user can connect, is tried first; where
// it is missing, not listening or not this user's, the socket anyone may open is used.
TEST_F(HelperClientTest, TheConsoleSocketIsTriedFirstAndTheOtherWhereItCannotBeUsed) {
    const std::string consoleFile = RootPrefix::resolve(HelperClient::consoleSocketPath);
    const bool asRoot = ::geteuid() == 0;
    struct Case {
        const char* name;
        // How the fake daemon treats the console socket; absent when there is none.
        std::optional<FakeDaemon::Mode> console;
        /// The console socket is root's alone and the call is made as another user.
        bool asAnotherUser;
        bool reachesConsoleSocket;
    };
    for (const Case& item :
         {Case{"the console socket listens", FakeDaemon::Mode::listeningOnly, false, true},
          Case{"no console socket", std::nullopt, false, false},
          Case{"the console socket does not listen", FakeDaemon::Mode::boundOnly, false, false},
          Case{"not this user's", FakeDaemon::Mode::listeningOnly, true, false}}) {
        // Only root can become another user, so this one case is left out otherwise and the rest
        // still run.
        if (item.asAnotherUser && !asRoot) continue;
        for (const std::string& dir : {root.path(), root.path() + "/var", root.path() + "/var/run"})
            ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
        // Listens in each case, so a call that passes the console socket by always has somewhere
        // to arrive.
        const FakeDaemon shared(socketFile(), FakeDaemon::Mode::listeningOnly);
        ASSERT_EQ(::chmod(socketFile().c_str(), 0666), 0);
        std::optional<FakeDaemon> console;
        if (item.console) console.emplace(consoleFile, *item.console);
        if (console) {
            ASSERT_EQ(::chmod(consoleFile.c_str(), item.asAnotherUser ? 0600 : 0666), 0);
        }
        // The daemon never answers: the request waits in the backlog it reached.
        const auto call = [] {
            return helperErrorText(
                [] { HelperClient().call(HelperCommand::ping, {}, {}, {}, {}, shortTimeout); });
        };
        if (item.asAnotherUser) {
            int status = 0;
            // The report is not needed: if the change of user failed, no call would be made and
            // the check for a waiting connection below would fail.
            reportOfChild(
                [&call]() -> std::string {
                    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                        ::setresuid(65534, 65534, 65534) != 0) {
                        return "could not drop to uid 65534";
                    }
                    return call();
                },
                status);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << item.name;
        } else {
            EXPECT_EQ(call(), "Helper did not respond in time") << item.name;
        }
        // Which socket was used is read from the backlogs. This check and the next together also
        // show that a request reached one of the two and not both.
        EXPECT_EQ(shared.hasWaitingConnection(), !item.reachesConsoleSocket) << item.name;
        // A socket that is missing or only bound has no backlog to look at.
        if (item.console == FakeDaemon::Mode::listeningOnly) {
            EXPECT_EQ(console->hasWaitingConnection(), item.reachesConsoleSocket) << item.name;
        }
    }
}

TEST(HelperClientTimeValueTest, TruncatesAndNeverWaitsForeverOrNotAtAll) {
    struct Case {
        double timeout;
        time_t seconds;
        suseconds_t micros;
    };
    // Fractions are cut to whole microseconds: 1.0000001 leaves 1 second exactly, and 0.9999999
    // becomes 999999 microseconds. Zero, negative values, NaN and anything under a microsecond,
    // such as 1e-7, become half a second, because a socket time-out of zero means waiting without
    // end.
    const std::vector<Case> cases = {
        {1.5, 1, 500000},  {2.5, 2, 500000},       {4.0, 4, 0},
        {8.0, 8, 0},       {0.1, 0, 100000},       {0.0, 0, 500000},
        {-1.0, 0, 500000}, {-0.3, 0, 500000},      {1e-7, 0, 500000},
        {1.0000001, 1, 0}, {0.9999999, 0, 999999}, {std::nan(""), 0, 500000},
    };
    for (const Case& c : cases) {
        const timeval value = HelperClient::timeValue(c.timeout);
        EXPECT_EQ(value.tv_sec, c.seconds) << c.timeout;
        EXPECT_EQ(value.tv_usec, c.micros) << c.timeout;
    }
    const timeval forever = HelperClient::timeValue(std::numeric_limits<double>::infinity());
    // Infinity becomes some very long finite time; the exact figure is left open. The microseconds
    // must stay below a million for the value to be valid.
    EXPECT_GE(forever.tv_sec, std::numeric_limits<std::int32_t>::max());
    EXPECT_LT(forever.tv_usec, 1000000);
}

TEST_F(HelperClientTest, NamesTheDaemonsPathsAndFindsThemUnderTheRoot) {
    EXPECT_EQ(HelperClient::socketPath, "/var/run/com.halvex.helper.sock");
    EXPECT_EQ(HelperClient::helperPath, "/Library/PrivilegedHelperTools/com.halvex.helper");
    EXPECT_EQ(HelperClient::plistPath, "/Library/LaunchDaemons/com.halvex.helper.plist");
    EXPECT_EQ(HelperClient::label, "com.halvex.helper");

    EXPECT_FALSE(client.isInstalled());
    const std::string helper = RootPrefix::resolve(HelperClient::helperPath);
    const std::string plist = RootPrefix::resolve(HelperClient::plistPath);
    std::filesystem::create_directories(std::filesystem::path(helper).parent_path());
    std::filesystem::create_directories(std::filesystem::path(plist).parent_path());
    // One file at a time: the helper alone does not count as installed, only the helper together
    // with its plist. The socket plays no part in that, and is itself found by the mere presence
    // of a file, even a plain one.
    std::ofstream(helper) << "";
    EXPECT_FALSE(client.isInstalled());
    std::ofstream(plist) << "";
    EXPECT_TRUE(client.isInstalled());
    EXPECT_FALSE(client.isSocketPresent());
    std::ofstream(socketFile()) << "";
    EXPECT_TRUE(client.isSocketPresent());
}

// At the end the reply is awaited for the time the end gives, in all: a daemon that keeps
// sending a byte at a time, each well within a read's time-out, and never the newline, held
// the call for as long as it kept sending.
TEST_F(HelperClientTest, AtTheEndAReplyThatNeverEndsHoldsTheCallNoLongerThanTheEndGives) {
    const auto daemon = serve([](test::FakeConnection& connection) {
        // The request is read whole before the slow reply begins, so the change counts as sent.
        // The loop below ends when a send fails, after the client has closed the connection.
        if (!connection.readRequest()) return;
        while (connection.send("x")) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    });
    // A byte comes every 20 milliseconds, so a limit on each single read would never run out.
    // These 0.2 seconds have to cover the reply as a whole.
    client.finishWithin(shortTimeout);
    auto call = std::async(std::launch::async, [this] {
        return helperErrorText([this] { client.smcWrite("bfD0", {70, 0, 0, 0}, replyTimeout); });
    });
    // Far more than the 0.2 seconds allowed, so a slow machine passes and only a call that goes on
    // without end fails.
    ASSERT_EQ(call.wait_for(std::chrono::seconds(60)), std::future_status::ready)
        << "the call waited for as long as the daemon kept sending";
    // Sent whole, the change is the daemon's to carry out.
    EXPECT_EQ(call.get(), "no error");
    EXPECT_EQ(daemon->requests().size(), 1u);
}

}  // namespace
}  // namespace halvex
