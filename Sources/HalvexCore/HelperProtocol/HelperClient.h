#pragma once

#include <sys/time.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "HalvexCore/HelperProtocol/HelperBytes.h"
#include "HalvexCore/HelperProtocol/HelperCommand.h"
#include "HalvexCore/HelperProtocol/HelperError.h"
#include "HalvexCore/HelperProtocol/HelperProbe.h"
#include "HalvexCore/HelperProtocol/HelperReply.h"
#include "HalvexCore/HelperProtocol/HelperRequest.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {

/// The application's side of the daemon protocol: one new connection, one request and
/// one reply per operation. Any thread may call any operation, and every operation
/// blocks until its exchange is over. Throwing operations throw HelperError. Copies
/// share one switch for `interrupt`, and nothing else.
class HelperClient {
public:
    /// The daemon's listening socket (resolved under the root prefix when used).
    static constexpr std::string_view socketPath = "/var/run/com.halvex.helper.sock";
    /// The daemon's socket for root and the console user alone, tried first: others cannot
    /// fill its backlog. Where it cannot be used, `socketPath` is.
    static constexpr std::string_view consoleSocketPath = "/var/run/com.halvex.helper.console.sock";
    /// How often a connect that waits for room in a full backlog looks whether it was cut
    /// short, in seconds: nothing wakes it from that wait.
    static constexpr double connectSliceSeconds = 0.02;
    /// The installed daemon executable.
    static constexpr std::string_view helperPath = "/Library/PrivilegedHelperTools/com.halvex.helper";
    /// The daemon's launchd job file.
    static constexpr std::string_view plistPath = "/Library/LaunchDaemons/com.halvex.helper.plist";
    /// The daemon's launchd label.
    static constexpr std::string_view label = "com.halvex.helper";

    /// A reply stops being read once this many bytes have arrived without a newline.
    static constexpr std::size_t maxReplyBytes = 1024 * 1024;

    HelperClient();

    /// A file exists at the socket path (no connection is made).
    bool isSocketPresent() const;
    /// Both the daemon executable and its job file exist.
    bool isInstalled() const;

    /// Sends `command` with the given arguments and returns the daemon's successful
    /// reply; a reply with `ok` false throws `remote`.
    HelperReply call(HelperCommand command, std::optional<std::string> key, std::optional<std::int64_t> value,
                     std::optional<HelperBytes> bytes, std::optional<bool> flag, double timeout) const;

    /// True when the daemon answers `ping` with success; false on every failure.
    bool ping() const noexcept;
    /// The daemon's status.
    HelperStatus status(double timeout) const;
    /// One `status` exchange classified for health checks; never throws.
    HelperProbe probe(double timeout) const noexcept;
    /// The bytes of one SMC key.
    HelperBytes smcRead(const std::string& key, double timeout) const;
    /// Writes one SMC key.
    void smcWrite(const std::string& key, const HelperBytes& bytes, double timeout) const;
    /// Sets the native charge limit in percent.
    void nativeSet(std::int64_t limit) const;
    /// Clears the native charge limit.
    void nativeClear() const;
    /// True cuts the power adapter, false releases it.
    void setAdapterCut(bool cut) const;
    /// True disables system sleep, false restores it.
    void setSleepDisabled(bool disabled) const;
    /// Sets the MagSafe LED mode (0 to 3).
    void setMagSafeLED(std::int64_t mode) const;
    /// True turns Low Power Mode on.
    void setLowPowerMode(bool on) const;
    /// Tells the daemon the application is alive; every failure is ignored.
    void heartbeat() const noexcept;
    /// Asks the daemon to undo its changes and exit.
    void shutdown() const;

    /// Makes the exchanges of this client and its copies the application's last ones, so
    /// that a daemon that has stopped answering cannot hold its end: those in flight stop
    /// waiting at once (a connect included), and later ones wait for their reply `seconds` from now at most,
    /// then not at all; reaching the daemon (the connect and the send) keeps a short floor
    /// of time even then, for a backlog that others keep full. A request that changes something and was sent
    /// whole counts as done without its reply: it stays on the daemon's socket, whose requests the daemon
    /// takes in the order they came once it answers again. A request that reads fails as a time-out. Only the
    /// first call sets the time.
    void finishWithin(double seconds) const;
    /// Whether `finishWithin` was called.
    bool finishing() const;
    /// Whether the time `finishWithin` gave is up.
    bool finishTimeUp() const;

    /// Ends the exchanges of this client and its copies that are in flight now, and fails
    /// every later one, at once with a connection error: for the application's end, once
    /// what it holds has been handed back.
    void interrupt() const;
    /// Whether `interrupt` was called.
    bool interrupted() const;

    /// The socket time-out for `timeout` seconds: truncated to whole seconds and
    /// microseconds, never negative, and 0.5 s when it would otherwise be zero.
    static timeval timeValue(double timeout);

private:
    struct Interruption;
    class InFlight;

    /// The daemon's reply; none when the request was sent whole and left unanswered
    /// at the application's end (see `finishWithin`).
    std::optional<HelperReply> exchange(const HelperRequest& request, double timeout) const;
    /// Connects `socket` to the console socket, or where that cannot be used (missing, not
    /// listening, closed to this user, or served by another user) to the other one, within
    /// `seconds`; 0 or the errno of the failure.
    int reach(UnixSocket& socket, const InFlight& inFlight, double seconds) const;

    std::shared_ptr<Interruption> interruption_;
};

}  // namespace halvex
