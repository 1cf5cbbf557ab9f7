#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <nlohmann/json.hpp>
#include <thread>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexHelper/HelperRecords.h"
#include "HalvexHelper/HelperStartupError.h"
#include "HelperHarness.h"
#include "Platform/RootPrefix.h"
#include "Platform/Socket/UnixSocket.h"
#include "Platform/Subprocess.h"
#include "Support/PollUntil.h"
#include "Support/SpawnedProcess.h"
#include "Support/ThreadAsUser.h"

namespace halvex {
namespace {

using test::exchangeAsNobody;
using test::HelperHarness;
using test::outcome;

/// Sends `bytes` on a new connection, closes the sending side, and returns everything the
/// daemon sent before it closed the connection.
std::string rawExchange(std::string_view bytes) {
    UnixSocket socket = UnixSocket::connectTo(HelperServer::socketPath());
    EXPECT_TRUE(socket.valid());
    socket.setTimeouts(5);
    socket.sendAll(bytes);
    ::shutdown(socket.fd(), SHUT_WR);
    std::string received;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(socket.fd(), buffer, sizeof buffer, 0)) > 0;) received.append(buffer, n);
    return received;
}

const std::string pingLine = R"({"id":"A","command":"ping"})";

TEST(HelperServerTest, StartsInOrderAndListensOnARootOwnedSocketAnyoneMayOpen) {
    HelperHarness harness;
    // A file of root's in the way is not the daemon's to delete: it is kept aside.
    { std::ofstream(HelperServer::socketPath()) << "stale"; }
    harness.start();
    struct stat info;
    ASSERT_EQ(::stat(HelperServer::socketPath().c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0666u);
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_gid, 0u);
    const std::string keptAside = "moved root's file found at " + HelperServer::socketPath() + " aside to " +
                                  std::filesystem::path(HelperServer::socketPath()).parent_path().string() +
                                  "/.hx-";
    std::vector<std::string> logged = harness.logMessages();
    ASSERT_EQ(logged.size(), 4u);
    EXPECT_TRUE(logged[2].starts_with(keptAside)) << logged[2];
    std::ifstream kept(logged[2].substr(logged[2].rfind(' ') + 1));
    std::string text;
    EXPECT_TRUE(std::getline(kept, text) && text == "stale");
    logged.erase(logged.begin() + 2);
    const std::vector<std::string> expected = {
        "helper starting (version 1.3.8, protocol 2, pid " + std::to_string(::getpid()) + ")",
        "cleared stale adapter cut on CHIE",
        "listening on " + HelperServer::socketPath() + ", console uid 0",
    };
    EXPECT_EQ(logged, expected);
    EXPECT_TRUE(HelperClient().ping());
}

TEST(HelperServerTest, EveryReadableRequestIsAHeartbeat) {
    HelperHarness harness;
    harness.start();
    EXPECT_EQ(harness.daemon->lastHeartbeat(), std::nullopt);
    const Date first = harness.clock->now();
    EXPECT_THROW(HelperClient().smcWrite("TB0T", {0}, 2), HelperError);  // failed, but read
    harness.advance(0);
    EXPECT_EQ(harness.daemon->lastHeartbeat(), first);
    harness.clock->advance(5);
    // The status's own stamp may or may not have landed when it is answered.
    const auto reported = HelperClient().status(2).lastHeartbeat;
    EXPECT_TRUE(reported == first || reported == first + 5);
    harness.advance(0);
    EXPECT_EQ(harness.daemon->lastHeartbeat(), first + 5);
}

TEST(HelperServerTest, UnreadableLinesAreAnsweredInvalidRequestWithoutAHeartbeat) {
    HelperHarness harness;
    harness.start();
    const std::vector<std::string> lines = {
        "",
        "not json",
        "[1,2]",
        "\"ping\"",
        R"({"id":"A"})",
        R"({"command":"ping"})",
        R"({"id":"A","command":"MagsafeLED"})",
        R"({"id":"A","command":"reboot"})",
        R"({"id":7,"command":"ping"})",
        R"({"id":"A","command":"smcWrite","key":"CHIE","bytes":[256]})",
        R"({"id":"A","command":"smcWrite","key":"CHIE","bytes":[-1]})",
        R"({"id":"A","command":"nativeSet","value":"70"})",
        R"({"id":"A","command":"nativeSet","value":70.5})",
        R"({"id":"A","command":"adapterCut","flag":1})",
        R"({"id":"A","command":"smcRead","key":1234})",
        std::string("{\"id\":\"A\",\"command\":\"ping\",\"key\":\"\xff\"}"),
        // A NUL byte ends nothing: the line must be exactly one object.
        std::string(R"({"id":"A","command":"ping"})") + '\0' + "trailing",
        std::string(R"({"id":"A","command":"ping"})") + '\0',
        std::string(R"({"id":"A","command":"ping","key":"a)") + '\0' + R"(b"})",
    };
    for (const auto& line : lines) {
        const std::string received = rawExchange(line + "\n");
        ASSERT_FALSE(received.empty()) << line;
        EXPECT_EQ(received.back(), '\n');
        const auto reply = nlohmann::json::parse(received.substr(0, received.size() - 1));
        EXPECT_EQ(reply.size(), 3u) << received;
        EXPECT_EQ(reply["ok"], false);
        EXPECT_EQ(reply["error"], "invalid request");
        EXPECT_EQ(reply["id"].get<std::string>().size(), 36u) << "a fresh identifier";
    }
    harness.advance(0);
    EXPECT_EQ(harness.daemon->lastHeartbeat(), std::nullopt);
}

TEST(HelperServerTest, OnlyTheFirstLineOfAConnectionIsServed) {
    HelperHarness harness;
    harness.start();
    const std::string received = rawExchange(pingLine + "\n" + R"({"id":"B","command":"ping"})" + "\n");
    EXPECT_EQ(received, R"({"id":"A","ok":true})"
                        "\n");
    // A null optional field reads as absent; unknown keys are ignored.
    EXPECT_EQ(rawExchange(R"({"id":"C","command":"ping","flag":null,"extra":[1]})"
                          "\n"),
              R"({"id":"C","ok":true})"
              "\n");
}

TEST(HelperServerTest, IncompleteRequestsAreClosedWithoutAReply) {
    HelperHarness harness;
    harness.start();
    // More than the cap without a newline.
    EXPECT_EQ(rawExchange(std::string(300 * 1024, 'x')), "");
    // A line the peer never finishes.
    EXPECT_EQ(rawExchange(R"({"id":"A","command":)"), "");
    // A peer that goes before reading its reply does not disturb the daemon.
    {
        UnixSocket socket = UnixSocket::connectTo(HelperServer::socketPath());
        socket.sendAll(pingLine + "\n");
    }
    EXPECT_TRUE(HelperClient().ping());
}

TEST(HelperServerTest, ASilentClientIsClosedAfterFifteenSeconds) {
    HelperHarness harness;
    harness.start();
    UnixSocket socket = UnixSocket::connectTo(HelperServer::socketPath());
    ASSERT_TRUE(socket.valid());
    socket.setReceiveTimeout(timeval{0, 50000});
    char byte;
    EXPECT_LT(::recv(socket.fd(), &byte, 1, 0), 0) << "still open before the time-out";
    harness.clock->advance(14);
    EXPECT_LT(::recv(socket.fd(), &byte, 1, 0), 0) << "still open after 14 s";
    // The daemon's wait began when it first looked; keep its clock moving until it gives up.
    ssize_t result = -1;
    for (int attempt = 0; attempt < 100 && result < 0; ++attempt) {
        harness.clock->advance(2);
        result = ::recv(socket.fd(), &byte, 1, 0);
    }
    EXPECT_EQ(result, 0) << "closed without a reply";
}

TEST(HelperServerTest, AdmitsRootAndTheConsoleUserOnly) {
    HelperHarness harness;
    harness.start();
    EXPECT_EQ(exchangeAsNobody(pingLine), 2) << "closed without a reply";
    EXPECT_TRUE(harness.logged("rejected connection from uid 65534"));

    harness.fakes.consoleUser->set(UserIds{65534, 65534});
    EXPECT_EQ(exchangeAsNobody(pingLine), 0);
    EXPECT_EQ(exchangeAsNobody(R"({"id":"A","command":"smcWrite","key":"TB0T","bytes":[0]})"), 1);

    // With root at the console, the owner of /dev/console decides.
    harness.fakes.consoleUser->set(UserIds{0, 0});
    EXPECT_EQ(exchangeAsNobody(pingLine), 2);
    std::filesystem::create_directories(RootPrefix::resolve("/dev"));
    const std::string console = RootPrefix::resolve("/dev/console");
    { std::ofstream(console) << ""; }
    ASSERT_EQ(::chown(console.c_str(), 65534, 65534), 0);
    EXPECT_EQ(exchangeAsNobody(pingLine), 0);
}

// A lookup that fails (a laptop that does not answer in time) decides only the connection
// that waited for it; the console user is not refused from then on.
TEST(HelperServerTest, AFailedConsoleUserLookupIsNotKept) {
    HelperHarness harness;
    harness.start();
    // The user logs in, and the system's next answer does not come in time.
    harness.fakes.consoleUser->failNext(1);
    harness.fakes.consoleUser->set(UserIds{65534, 65534});
    EXPECT_EQ(exchangeAsNobody(pingLine), 2) << "without an answer only root is served";
    EXPECT_EQ(exchangeAsNobody(pingLine), 0) << "the next connection asks again";
    EXPECT_EQ(exchangeAsNobody(pingLine), 0);
}

// The console user's write waits for its lookup when root's, sent after it, is complete:
// root's is carried out after it all the same, and stands.
TEST(HelperServerTest, ALineAwaitingItsLookupGoesBeforeTheLinesAcceptedAfterIt) {
    HelperHarness harness;
    harness.start();
    harness.fakes.consoleUser->set(UserIds{65534, 65534});
    harness.fakes.consoleUser->lookupGate.close();
    // The console user's whole line is on its way before root connects: a line still
    // incomplete holds no one back.
    std::atomic<bool> sent = false;
    std::thread consoleUser([&] {
        test::onThreadAsUser(65534, [&] {
            UnixSocket socket = UnixSocket::connectTo(HelperServer::socketPath());
            socket.setTimeouts(30);
            EXPECT_TRUE(socket.sendAll(
                std::string(R"({"id":"A","command":"smcWrite","key":"bfD0","bytes":[60,0,0,0]})"
                            "\n")));
            sent = true;
            const ReceivedLine reply = socket.receiveLine(65536);
            ASSERT_TRUE(reply.line()) << "no reply";
            EXPECT_TRUE(nlohmann::json::parse(*reply.line()).value("ok", false)) << *reply.line();
        });
    });
    if (!harness.fakes.consoleUser->lookupGate.waitUntilWaiting(30) ||
        !test::pollUntil(30, [&] { return sent.load(); })) {
        harness.fakes.consoleUser->lookupGate.open();
        consoleUser.join();
        FAIL() << "the console user's line was never sent and looked up";
    }
    std::thread root([] { HelperClient().smcWrite("bfD0", {61, 0, 0, 0}, 30); });
    // A moment for root's line to reach the daemon while the lookup is out: it must not
    // overtake (were it later, it would come after the console user's line anyway).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    harness.fakes.consoleUser->lookupGate.open();
    consoleUser.join();
    root.join();
    EXPECT_EQ(harness.smcByte("bfD0"), 61);
}

// A lookup that never answers (a system that has stopped) refuses the peer that waits for it
// once its time is up, and holds root's line, accepted after it, no longer than that. The
// next connection asks again, and is served once the system answers.
TEST(HelperServerTest, ALookupWithoutAnAnswerInTimeRefusesItsPeerAndHoldsNoOneLonger) {
    HelperHarness harness;
    harness.start();
    harness.fakes.consoleUser->set(UserIds{65534, 65534});
    harness.fakes.consoleUser->lookupGate.close();
    // Moves the daemon's clock until `exchange` has ended.
    const auto advanceUntilDone = [&harness](std::future<int>& exchange) {
        for (int step = 0; step < 600; ++step) {
            if (exchange.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready) break;
            harness.advance(HelperServer::lookupDeadlineSeconds / 4);
        }
        return exchange.wait_for(std::chrono::seconds(0)) == std::future_status::ready ? exchange.get() : -1;
    };
    auto consoleUser = std::async(std::launch::async, [] { return exchangeAsNobody(pingLine); });
    ASSERT_TRUE(harness.fakes.consoleUser->lookupGate.waitUntilWaiting(30)) << "no lookup was asked for";
    auto root = std::async(std::launch::async, [] { return outcome([] { HelperClient().status(30); }); });
    EXPECT_EQ(advanceUntilDone(consoleUser), 2) << "refused, as without an answer";
    EXPECT_EQ(root.get(), "ok") << "root's line waited for the lookup";
    EXPECT_TRUE(harness.logged("rejected connection from uid 65534"));

    auto again = std::async(std::launch::async, [] { return exchangeAsNobody(pingLine); });
    EXPECT_EQ(advanceUntilDone(again), 2) << "the system still does not answer";
    harness.fakes.consoleUser->lookupGate.open();
    EXPECT_EQ(exchangeAsNobody(pingLine), 0) << "the next connection asks again";
}

// Only the console user and root can connect at the console socket, whoever the console user
// is: the file stays root's, and its access list is written afresh for each new one.
TEST(HelperServerTest, TheConsoleSocketIsTheConsoleUsersAloneFromUserToUser) {
    HelperHarness harness;
    harness.fakes.consoleUser->set(UserIds{65534, 65534});
    harness.start();
    const std::string path = HelperServer::consoleSocketPath();
    // Whether `uid` can connect at the console socket.
    const auto connects = [&path](uid_t uid) {
        bool connected = false;
        test::onThreadAsUser(uid, [&] { connected = UnixSocket::connectTo(path).valid(); });
        return connected;
    };
    for (const uid_t user : {uid_t{65534}, uid_t{65533}}) {
        harness.fakes.consoleUser->set(UserIds{user, user});
        EXPECT_TRUE(test::pollUntil(30,
                                    [&] {
                                        harness.advance(HelperServer::ownerCheckSeconds);
                                        return connects(user);
                                    }))
            << "never opened to uid " << user;
        struct stat info {};
        ASSERT_EQ(::stat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(info.st_mode & 07007, 0u) << "others may connect by the mode";
        EXPECT_FALSE(connects(user == 65534 ? 65533 : 65534))
            << "another user, with uid " << user << " at the console";
        EXPECT_TRUE(connects(0)) << "root";
    }
}

// Root gave the run folder a default access list: the socket inherited a list of its own,
// its mode turned into the list's mask, and the daemon, refusing that mode, never started.
TEST(HelperServerTest, ADefaultAccessListOnTheRunFolderNeitherStopsItNorDecidesWhoIsServed) {
    const struct {
        const char* what;
        const char* entry;
    } cases[] = {
        {"a user named without rights", "u:65534:---"},
        {"a mask without write", "m::r-x"},
        {"others without rights", "o::---"},
        {"the owner without write", "u::r-x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HelperHarness harness;
        const std::string runFolder = std::filesystem::path(HelperServer::socketPath()).parent_path();
        ASSERT_TRUE(Subprocess::run("/usr/bin/setfacl", {"-d", "-m", c.entry, runFolder}).succeeded());
        ASSERT_NO_THROW(harness.start());
        struct stat info;
        ASSERT_EQ(::lstat(HelperServer::socketPath().c_str(), &info), 0);
        EXPECT_TRUE(S_ISSOCK(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, 0666u);
        EXPECT_EQ(info.st_uid, 0u);
        const ssize_t list =
            ::lgetxattr(HelperServer::socketPath().c_str(), "system.posix_acl_access", nullptr, 0);
        const int error = errno;
        EXPECT_TRUE(list < 0 && error == ENODATA) << "the socket has an access list";
        EXPECT_TRUE(HelperClient().ping());
        EXPECT_EQ(exchangeAsNobody(pingLine), 2) << "closed without a reply";
        harness.fakes.consoleUser->set(UserIds{65534, 65534});
        EXPECT_EQ(exchangeAsNobody(pingLine), 0);
    }
}

TEST(HelperServerTest, StatusIsAnsweredWhileAnOperationRuns) {
    HelperHarness harness;
    harness.start();
    harness.fakes.pmset->runGate.close();
    std::thread slow([] { EXPECT_NO_THROW(HelperClient().setLowPowerMode(true)); });
    EXPECT_TRUE(harness.fakes.pmset->runGate.waitUntilWaiting(30))
        << "the Low Power Mode switch never ran pmset";
    const HelperStatus status = HelperClient().status(2);
    EXPECT_EQ(status.version, "1.3.8");
    EXPECT_TRUE(HelperClient().ping());
    harness.fakes.pmset->runGate.open();
    slow.join();
}

TEST(HelperServerTest, WatchdogReleasesACutMadeWithSMCWriteAfterNinetySecondsOfSilence) {
    HelperHarness harness;
    harness.start();
    HelperClient().smcWrite("CHIE", {8}, 2);
    EXPECT_EQ(harness.smcByte("CHIE"), 8);
    harness.advance(0);
    EXPECT_TRUE(HelperClient().status(2).adapterCut);
    const Date lastRequest = harness.clock->now();
    harness.advance(85);
    EXPECT_TRUE(harness.daemon->adapterCutHeld());
    EXPECT_EQ(harness.smcByte("CHIE"), 8);
    harness.advance(15);
    EXPECT_FALSE(harness.daemon->adapterCutHeld());
    EXPECT_EQ(harness.smcByte("CHIE"), 0);
    EXPECT_TRUE(harness.logged("watchdog: releasing adapter cut after missing heartbeats"));
    EXPECT_TRUE(harness.logged("adapter cut released"));
    EXPECT_LE(harness.clock->now() - lastRequest, 100);
}

TEST(HelperServerTest, WatchdogRestoresSleepAfterFiveMinutesAndRetriesAFailure) {
    HelperHarness harness;
    harness.start();
    HelperClient().setSleepDisabled(true);
    EXPECT_TRUE(harness.fakes.pmset->sleepDisabled());
    harness.advance(290);
    EXPECT_TRUE(harness.daemon->sleepDisabledByHelper());
    harness.fakes.pmset->exitStatus = 1;
    harness.advance(20);
    EXPECT_TRUE(harness.logged("watchdog: restoring sleep after missing heartbeats"));
    EXPECT_TRUE(harness.daemon->sleepDisabledByHelper()) << "pmset failed; the flag stays for the next tick";
    harness.fakes.pmset->exitStatus = 0;
    harness.advance(10);
    EXPECT_FALSE(harness.daemon->sleepDisabledByHelper());
    EXPECT_FALSE(harness.fakes.pmset->sleepDisabled());
    EXPECT_FALSE(std::filesystem::exists(HelperSleep::markerPath()));
}

/// Has the harness's daemon disable sleep and then go without handing it back, as a crash
/// would, before a new one starts.
void disableSleepThenCrash(HelperHarness& harness) {
    ASSERT_TRUE(
        harness.process(HelperCommand::sleepDisabled, std::nullopt, std::nullopt, std::nullopt, true).ok);
    ASSERT_TRUE(std::filesystem::exists(HelperSleep::markerPath()));
}

TEST(HelperServerTest, AdoptsTheSleepMarkerUnlessTheSystemSaysSleepIsOn) {
    // Reported disabled, or unreadable: the marker stays and sleep is handed back later.
    for (const auto& output :
         {std::string(" SleepDisabled\t\t1\n"), std::string("garbage\xff"), std::string("no such line\n")}) {
        HelperHarness harness;
        disableSleepThenCrash(harness);
        harness.fakes.pmset->output = output;
        harness.restart();
        EXPECT_TRUE(harness.daemon->sleepDisabledByHelper()) << output;
        EXPECT_TRUE(harness.logged("adopting sleep-disabled state from a previous run"));
        EXPECT_TRUE(std::filesystem::exists(HelperSleep::markerPath()));
    }
    HelperHarness harness;
    disableSleepThenCrash(harness);
    harness.fakes.pmset->output = " SleepDisabled\t\t0\n";
    harness.restart();
    EXPECT_FALSE(harness.daemon->sleepDisabledByHelper());
    EXPECT_FALSE(std::filesystem::exists(HelperSleep::markerPath()));
    EXPECT_TRUE(HelperClient().ping());
}

// An older daemon kept no record of its own: once it crashed with sleep disabled, only its
// marker told, and the upgraded daemon left sleep disabled for good. Only an empty regular
// file of root's with no other name is taken for that marker; the rest stays untrusted.
TEST(HelperServerTest, AnOlderDaemonsMarkerIsAdoptedWithoutARecordAndNothingElseIs) {
    struct Case {
        std::string what;
        /// Puts something at `marker`; `beside` is a free path beside it.
        std::function<void(const std::string& marker, const std::string& beside)> plant;
        bool sleepDisabled;
        bool adopted;
        /// What is root's but no marker is kept aside intact as this kind of thing; what
        /// is another user's is removed; the older daemon's stale marker simply goes.
        std::string keptAs;
    };
    const auto rootsFile = [](const std::string& text, mode_t mode) {
        return [text, mode](const std::string& marker, const std::string&) {
            std::ofstream(marker) << text;
            ASSERT_EQ(::chmod(marker.c_str(), mode), 0);
        };
    };
    const std::vector<Case> cases = {
        {"root's empty file", rootsFile("", 0644), true, true, ""},
        {"root's empty file, sleep on", rootsFile("", 0644), false, false, ""},
        {"another user's empty file",
         [](const std::string& marker, const std::string&) {
             std::ofstream(marker) << "";
             ASSERT_EQ(::chown(marker.c_str(), 65534, 65534), 0);
         },
         true, false, ""},
        {"root's file with something in it", rootsFile("root's data", 0644), true, false, "file"},
        {"root's file that others may write", rootsFile("", 0666), true, false, "file"},
        {"another name of root's empty file",
         [](const std::string& marker, const std::string& beside) {
             std::ofstream(beside) << "";
             ASSERT_EQ(::link(beside.c_str(), marker.c_str()), 0);
         },
         true, false, "file"},
        {"a link to root's empty file",
         [](const std::string& marker, const std::string& beside) {
             std::ofstream(beside) << "";
             ASSERT_EQ(::symlink(beside.c_str(), marker.c_str()), 0);
         },
         true, false, "link"},
        {"a FIFO of root's",
         [](const std::string& marker, const std::string&) { ASSERT_EQ(::mkfifo(marker.c_str(), 0644), 0); },
         true, false, "FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HelperHarness harness;
        const std::string marker = HelperSleep::markerPath();
        const std::string record = HelperRecords::folderPath() + "/sleep-disabled";
        ASSERT_NO_FATAL_FAILURE(c.plant(marker, harness.laptop.rootPath() + "/beside"));
        ASSERT_FALSE(std::filesystem::exists(record));
        struct stat planted;
        ASSERT_EQ(::lstat(marker.c_str(), &planted), 0);
        harness.fakes.pmset->setSleepDisabled(c.sleepDisabled);
        harness.start();

        EXPECT_EQ(harness.daemon->sleepDisabledByHelper(), c.adopted);
        EXPECT_EQ(HelperClient().status(20).sleepDisabledByHelper, c.adopted);
        EXPECT_EQ(harness.logged("adopting sleep-disabled state from a previous run"), c.adopted);
        EXPECT_EQ(harness.fakes.pmset->sleepDisabled(), c.sleepDisabled) << "sleep switched at start";
        const std::string keptLine = "moved root's " + c.keptAs + " found at " + marker + " aside to ";
        bool keptAside = false;
        for (const std::string& line : harness.logMessages()) {
            if (!line.starts_with("moved root's")) continue;
            keptAside = true;
            EXPECT_TRUE(line.starts_with(keptLine)) << line;
        }
        EXPECT_EQ(keptAside, !c.keptAs.empty());
        EXPECT_EQ(harness.logged("removed a sleep marker that is not root's own (owner uid 65534)"),
                  planted.st_uid == 65534);
        struct stat found;
        if (!c.adopted) {
            EXPECT_NE(::lstat(marker.c_str(), &found), 0) << "left at the marker's path";
            continue;
        }
        ASSERT_EQ(::lstat(marker.c_str(), &found), 0);
        EXPECT_EQ(found.st_ino, planted.st_ino) << "the older daemon's marker is kept";
        EXPECT_TRUE(std::filesystem::exists(record)) << "and recorded from now on";
        // Sleep is handed back at exit, and the marker goes with it.
        harness.daemon->requestStop("signal 15");
        harness.advance(0.2);
        EXPECT_FALSE(harness.fakes.pmset->sleepDisabled());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(marker)));
        EXPECT_FALSE(std::filesystem::exists(record));
    }
}

TEST(HelperServerTest, AdoptedSleepIsHandedBackFiveMinutesAfterTheStartWithoutAnyRequest) {
    HelperHarness harness;
    disableSleepThenCrash(harness);
    harness.fakes.pmset->output = "garbage";
    harness.restart();
    harness.advance(290);
    EXPECT_TRUE(harness.daemon->sleepDisabledByHelper());
    harness.advance(20);
    EXPECT_FALSE(harness.daemon->sleepDisabledByHelper());
    EXPECT_FALSE(harness.fakes.pmset->sleepDisabled());
    EXPECT_FALSE(std::filesystem::exists(HelperSleep::markerPath()));
    EXPECT_TRUE(harness.logged("watchdog: restoring sleep after missing heartbeats"));
}

TEST(HelperServerTest, AShutdownRequestUndoesEverythingThenExits) {
    HelperHarness harness;
    harness.start();
    HelperClient().smcWrite("CHIE", {8}, 2);
    HelperClient().setSleepDisabled(true);
    EXPECT_NO_THROW(HelperClient().shutdown());
    EXPECT_TRUE(std::filesystem::exists(HelperServer::socketPath())) << "answered before stopping";
    harness.advance(0.2);
    EXPECT_TRUE(harness.daemon->isShuttingDown());
    EXPECT_TRUE(harness.logged("helper shutting down: requested by app"));
    EXPECT_EQ(harness.smcByte("CHIE"), 0);
    EXPECT_FALSE(harness.fakes.pmset->sleepDisabled());
    EXPECT_FALSE(std::filesystem::exists(HelperServer::socketPath()));
    EXPECT_FALSE(HelperClient().ping());
    EXPECT_EQ(harness.exits, 0);
    harness.advance(0.2);
    EXPECT_EQ(harness.exits, 1);
    // A second stop does nothing.
    harness.daemon->shutdown("signal 15");
    harness.advance(1);
    EXPECT_EQ(harness.exits, 1);
    EXPECT_FALSE(harness.logged("helper shutting down: signal 15"));
}

TEST(HelperServerTest, ASocketThatCannotBeSetUpEndsTheStartWithStatusTwo) {
    HelperHarness harness;
    std::filesystem::remove_all(RootPrefix::resolve("/var/run"));
    try {
        harness.start();
        FAIL() << "started";
    } catch (const HelperStartupError& error) {
        EXPECT_EQ(error.exitStatus(), 2);
        EXPECT_EQ(std::string(error.what()), "bind() failed: No such file or directory");
    }
    EXPECT_TRUE(harness.logged("bind() failed: No such file or directory"));

    const std::string previous = RootPrefix::prefix();
    const std::string deep = harness.laptop.rootPath() + "/" + std::string(100, 'd');
    std::filesystem::create_directories(deep + "/var/run");
    RootPrefix::overrideForProcess(deep);
    EXPECT_THROW(harness.start(), HelperStartupError);
    RootPrefix::overrideForProcess(previous);
}

}  // namespace
}  // namespace halvex
