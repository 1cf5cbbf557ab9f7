#pragma once

#include <sys/types.h>

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "HalvexCore/HelperProtocol/HelperClient.h"
#include "HalvexHelper/HelperDaemon.h"
#include "Platform/Clock.h"
#include "Support/HelperFakes.h"
#include "Support/SimulatedLaptop.h"
#include "Support/SpawnedProcess.h"

namespace halvex::test {

/// A daemon run in this process on a simulated laptop and its manual clock (so the
/// daemon's waits move the laptop's time too), with scripted fakes for everything but the
/// SMC. The laptop's temporary root holds the socket, the marker and the log.
class HelperHarness {
public:
    struct Setup {
        std::string_view model = "firmware";
        bool withSMC = true;
        /// Read the adapter from the laptop's battery instead of the fake.
        bool laptopAdapter = false;
        /// Every facility from the laptop through the system's side of the seams.
        bool laptopPlatform = false;
        /// Open the SMC again when it could not be opened at first, as the daemon program does.
        bool reopenSMC = false;
        /// The laptop's server is stopped before the daemon is made (laptop.start() serves again).
        bool laptopDown = false;
    };

    HelperHarness() : HelperHarness(Setup{}) {}
    explicit HelperHarness(Setup setup);
    ~HelperHarness();

    /// Starts the daemon (socket, watchdog, accept loop).
    void start() { daemon->start(); }
    /// Stops the daemon and starts a new one on the same laptop, as launchd would after a crash.
    void restart();
    /// Moves the daemon's clock and lets its queues run what fell due.
    void advance(double seconds);
    /// Runs one command directly, as the server would after decoding it.
    HelperReply process(HelperCommand command, std::optional<std::string> key = std::nullopt,
                        std::optional<std::int64_t> value = std::nullopt,
                        std::optional<HelperBytes> bytes = std::nullopt,
                        std::optional<bool> flag = std::nullopt);

    /// The log file's messages without their time stamps.
    std::vector<std::string> logMessages() const;
    bool logged(std::string_view message) const;
    /// One byte of an SMC key as the laptop holds it.
    std::uint8_t smcByte(std::string_view key);

    SimulatedLaptop laptop;
    std::shared_ptr<ManualClock> clock{std::shared_ptr<ManualClock>(), &laptop.clock()};
    std::shared_ptr<ManualSleeper> sleeper = std::make_shared<ManualSleeper>(clock);
    HelperFakes fakes;
    std::shared_ptr<SMCConnection> smc;
    std::shared_ptr<SMCAccess> smcAccess;
    std::atomic<int> exits{0};
    std::unique_ptr<HelperDaemon> daemon;

private:
    std::unique_ptr<HelperDaemon> makeDaemon();

    HelperPlatform platform_;
};

/// The text of the HelperError that `operation` throws, or "ok".
template <class Operation>
std::string outcome(Operation operation) {
    try {
        operation();
        return "ok";
    } catch (const HelperError& error) {
        return error.description();
    }
}

/// Sends `line` to the daemon's socket from the peer program run as user `uid` and returns
/// its exit status: 0 a successful reply, 1 another reply, 2 closed without a reply, 5 the
/// connection reset.
int exchangeAs(uid_t uid, const std::string& line);
inline int exchangeAsNobody(const std::string& line) {
    return exchangeAs(65534, line);
}

/// The peer program run as user 65534, sending the first byte of `line` at once and the
/// rest once `goFile` exists; it creates `goFile` + ".sent" in between.
SpawnedProcess slowPeerAsNobody(const std::string& line, const std::string& goFile);

/// The status of the peer program once it ends (as exchangeAsNobody reports it), -1 if it
/// does not end in time.
int peerStatus(SpawnedProcess& peer);

}  // namespace halvex::test
