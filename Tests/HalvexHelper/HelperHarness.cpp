/*
 * Assembles a daemon from a simulated laptop, one manual clock and a set of platform fakes,
 * replacing fakes with system-backed parts as the setup asks. The constructor only builds the
 * daemon; start() or restart() sets it running, and advance() then moves its time. The log is read
 * back from its file, while the functions at the end run a separate peer program as another user
 * and reduce its end to one number.
 */
#include "HelperHarness.h"

#include <sys/wait.h>

#include <fstream>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexHelper/BatteryAdapterSensor.h"
#include "HalvexHelper/SystemConsoleUser.h"
#include "HalvexHelper/SystemNativeLimit.h"
#include "HalvexHelper/SystemPmset.h"
#include "Support/PollUntil.h"
#include "Support/SpawnedProcess.h"

namespace halvex::test {

HelperHarness::HelperHarness(Setup setup) : laptop(setup.model) {
    HXLog::useClock(clock);
    // Stopping comes before the SMC is opened, so that with laptopDown the first open already
    // meets a stopped laptop.
    if (setup.laptopDown) laptop.stop();
    if (setup.withSMC) smc = SMCConnection::open();
    smcAccess = std::make_shared<SMCAccess>(
        smc, setup.reopenSMC ? SMCAccess::Opener([] { return SMCConnection::open(); }) : SMCAccess::Opener());
    HelperPlatform platform = fakes.platform();
    if (setup.laptopAdapter || setup.laptopPlatform)
        platform.adapter = std::make_shared<BatteryAdapterSensor>(smcAccess);
    if (setup.laptopPlatform) {
        platform.nativeLimit = std::make_shared<SystemNativeLimit>();
        platform.pmset = std::make_shared<SystemPmset>();
        platform.consoleUser = std::make_shared<SystemConsoleUser>();
    }
    // makeDaemon() reads platform_ and smcAccess, so both are set before it runs; restart() reuses
    // them for the next daemon.
    platform_ = std::move(platform);
    daemon = makeDaemon();
}

std::unique_ptr<HelperDaemon> HelperHarness::makeDaemon() {
    HelperDaemon::Options options;
    // Exits are counted, since really ending the process would end the tests with it.
    options.exit = [this] { ++exits; };
    return std::make_unique<HelperDaemon>(clock, sleeper, smcAccess, platform_, options);
}

void HelperHarness::restart() {
    // Assigning alone would build the new daemon while the old one still lived on the same root.
    daemon.reset();
    daemon = makeDaemon();
    daemon->start();
}

HelperHarness::~HelperHarness() {
    daemon.reset();
    HXLog::useClock(nullptr);
}

void HelperHarness::advance(double seconds) {
    clock->advance(seconds);
    daemon->waitUntilIdle();
}

HelperReply HelperHarness::process(HelperCommand command, std::optional<std::string> key,
                                   std::optional<std::int64_t> value, std::optional<HelperBytes> bytes,
                                   std::optional<bool> flag) {
    return daemon->process(HelperRequest(command, std::move(key), value, std::move(bytes), flag));
}

std::vector<std::string> HelperHarness::logMessages() const {
    std::vector<std::string> messages;
    std::ifstream file(HXLog::filePath());
    std::string line;
    while (std::getline(file, line)) {
        // Only the first "] " is cut at, so "[t] a] b" gives "a] b"; a line without one is kept
        // whole.
        const auto end = line.find("] ");
        messages.push_back(end == std::string::npos ? line : line.substr(end + 2));
    }
    return messages;
}

bool HelperHarness::logged(std::string_view message) const {
    for (const auto& line : logMessages()) {
        if (line == message) return true;
    }
    return false;
}

std::uint8_t HelperHarness::smcByte(std::string_view key) {
    return SMCConnection::open()->readUInt8(key);
}

int peerStatus(SpawnedProcess& peer) {
    // A peer killed by a signal also gives -1, not just one that is late.
    const auto status = peer.reap(faultSeconds);
    return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

int exchangeAs(uid_t uid, const std::string& line) {
    const std::string id = std::to_string(uid);
    SpawnedProcess peer("/usr/bin/setpriv", {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups",
                                             HALVEX_HELPER_PEER, HelperServer::socketPath(), line});
    return peerStatus(peer);
}

SpawnedProcess slowPeerAsNobody(const std::string& line, const std::string& goFile) {
    return SpawnedProcess("/usr/bin/setpriv", {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups",
                                               HALVEX_HELPER_PEER, HelperServer::socketPath(), line, goFile});
}

}  // namespace halvex::test
