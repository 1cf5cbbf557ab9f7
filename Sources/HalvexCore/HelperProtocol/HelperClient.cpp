#include "HalvexCore/HelperProtocol/HelperClient.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "Platform/RootPrefix.h"
#include "Platform/Socket/UnixSocket.h"

namespace halvex {
namespace {

constexpr double pingTimeout = 1.5;
constexpr double heartbeatTimeout = 1.5;
constexpr double nativeTimeout = 8.0;
constexpr double adapterCutTimeout = 8.0;
constexpr double sleepTimeout = 8.0;
constexpr double magSafeTimeout = 4.0;
constexpr double lowPowerTimeout = 6.0;
constexpr double shutdownTimeout = 2.0;

bool fileExists(std::string_view absolutePath) {
    std::error_code ignored;
    return std::filesystem::exists(RootPrefix::resolve(absolutePath), ignored);
}

std::string systemErrorText(int error) {
    return std::system_category().message(error);
}

HelperError connectFailure(int error) {
    switch (error) {
        case EPERM:
        case EACCES:
            return HelperError::permissionDenied();
        case ENOENT:
        case ECONNREFUSED:
            return HelperError::notRunning();
        default:
            return HelperError::connection(systemErrorText(error));
    }
}

constexpr char interruptedText[] = "interrupted: the application is ending";
constexpr char endingText[] = "the application is ending";

/// The shortest wait a step is given once no time is left: a reply that has not come is
/// not waited for.
constexpr double noTimeLeft = 0.001;
/// At the application's end, how long a request may still take to reach the daemon once
/// the time for replies is up. Others may keep the daemon's backlog full, and a connect
/// then gets in only as it drains: without this, what is handed back last would be lost
/// to a crowd, though the daemon is there to take it.
constexpr double reachFloor = 0.2;

using Instant = std::chrono::steady_clock::time_point;

/// Why the peer of a connected `socket` is not believed to be the daemon; none when it is.
/// Where the run folder is writable by others, whoever binds a path first would answer as
/// the daemon: only a peer of root (the daemon) or of this very user (who can fool only
/// themselves) is believed, and nothing is sent to anyone else.
std::optional<std::string> peerDoubt(const UnixSocket& socket) {
    const auto peer = socket.peerCredentials();
    if (!peer) return "cannot tell who serves the socket";
    if (peer->uid != 0 && peer->uid != ::geteuid()) {
        return "the socket is served by another user (uid " + std::to_string(peer->uid) + ")";
    }
    return std::nullopt;
}

/// Puts a new, unconnected socket in place of `socket` under the same descriptor number,
/// which the exchange has listed for its end; 0 or the errno of the failure.
int renew(UnixSocket& socket) {
    const UnixSocket fresh = UnixSocket::create();
    if (!fresh.valid()) return errno;
    return ::dup3(fresh.fd(), socket.fd(), O_CLOEXEC) < 0 ? errno : 0;
}

/// The socket time-out for a slice of `seconds` (more than 0, at most a second): at least
/// a microsecond, as zero would mean no time-out at all.
timeval sliceValue(double seconds) {
    timeval value{};
    value.tv_usec = static_cast<suseconds_t>(std::clamp(seconds * 1'000'000, 1.0, 999'999.0));
    return value;
}

/// Whether `command` only reads, so that a request left unanswered cannot count as done.
bool onlyReads(HelperCommand command) {
    switch (command) {
        case HelperCommand::ping:
        case HelperCommand::status:
        case HelperCommand::smcRead:
            return true;
        default:
            return false;
    }
}

}  // namespace

/// The switch that copies of a client share, and the sockets of their exchanges in flight.
struct HelperClient::Interruption {
    std::mutex lock;
    bool interrupted = false;
    /// When the application's last exchanges stop waiting; set by `finishWithin`.
    std::optional<Instant> finishBy;
    /// The exchanges in flight, each with whether `finishWithin` cut its waiting short.
    std::vector<std::pair<int, bool*>> exchanges;
};

/// An exchange's socket, listed for `interrupt` and `finishWithin` from just after it is
/// made until just before it is closed, so that neither reaches a later socket that took
/// its number.
class HelperClient::InFlight {
public:
    InFlight(Interruption& interruption, int socket) : interruption_(interruption), socket_(socket) {
        std::lock_guard hold(interruption_.lock);
        if (interruption_.interrupted) throw HelperError::connection(interruptedText);
        interruption_.exchanges.emplace_back(socket_, &cutShort_);
    }
    ~InFlight() {
        std::lock_guard hold(interruption_.lock);
        std::erase_if(interruption_.exchanges, [this](const auto& entry) { return entry.first == socket_; });
    }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

    /// Throws when the exchange was interrupted, whatever the socket answered since.
    void check() const {
        std::lock_guard hold(interruption_.lock);
        if (interruption_.interrupted) throw HelperError::connection(interruptedText);
    }

    /// At the application's end, how long the next step may wait: the time left, at least
    /// `floor`, at most `timeout`, and 0 for an exchange that was in flight when the end
    /// began. None before the end. Throws when the exchange was interrupted.
    std::optional<double> timeLeft(double timeout, double floor) const {
        std::lock_guard hold(interruption_.lock);
        if (interruption_.interrupted) throw HelperError::connection(interruptedText);
        if (!interruption_.finishBy) return std::nullopt;
        if (cutShort_) return 0.0;
        const double left =
            std::chrono::duration<double>(*interruption_.finishBy - std::chrono::steady_clock::now()).count();
        return std::clamp(std::max(left, floor), 0.0, timeout);
    }

    /// Throws when the exchange was interrupted or the application's end began while it
    /// was in flight.
    void checkGoingOn() const {
        std::lock_guard hold(interruption_.lock);
        if (interruption_.interrupted) throw HelperError::connection(interruptedText);
        if (cutShort_) throw HelperError::connection(endingText);
    }

    /// Whether the application's end began while the exchange was in flight.
    bool cutShort() const {
        std::lock_guard hold(interruption_.lock);
        return cutShort_;
    }

    /// Whether the application's end has begun.
    bool ending() const {
        std::lock_guard hold(interruption_.lock);
        return interruption_.finishBy.has_value();
    }

private:
    Interruption& interruption_;
    int socket_;
    bool cutShort_ = false;
};

HelperClient::HelperClient() : interruption_(std::make_shared<Interruption>()) {}

void HelperClient::finishWithin(double seconds) const {
    std::lock_guard hold(interruption_->lock);
    if (interruption_->finishBy) return;
    interruption_->finishBy =
        std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                               std::chrono::duration<double>(seconds));
    // Wakes an exchange that waits on its socket; one that had sent its request leaves it
    // to the daemon, one that had not fails.
    for (const auto& [socket, cutShort] : interruption_->exchanges) {
        *cutShort = true;
        ::shutdown(socket, SHUT_RDWR);
    }
}

bool HelperClient::finishing() const {
    std::lock_guard hold(interruption_->lock);
    return interruption_->finishBy.has_value();
}

bool HelperClient::finishTimeUp() const {
    std::lock_guard hold(interruption_->lock);
    return interruption_->finishBy && std::chrono::steady_clock::now() >= *interruption_->finishBy;
}

void HelperClient::interrupt() const {
    std::lock_guard hold(interruption_->lock);
    interruption_->interrupted = true;
    // Wakes a receive or send that waits on the socket; the exchange then fails.
    for (const auto& [socket, cutShort] : interruption_->exchanges) ::shutdown(socket, SHUT_RDWR);
}

bool HelperClient::interrupted() const {
    std::lock_guard hold(interruption_->lock);
    return interruption_->interrupted;
}

bool HelperClient::isSocketPresent() const {
    return fileExists(socketPath);
}

bool HelperClient::isInstalled() const {
    return fileExists(helperPath) && fileExists(plistPath);
}

timeval HelperClient::timeValue(double timeout) {
    // Callers pass finite constants; NaN and infinities are clamped only so that the casts
    // below stay defined.
    if (std::isnan(timeout)) timeout = 0;
    constexpr double maxSeconds = std::numeric_limits<std::int32_t>::max();
    const double whole = std::clamp(std::trunc(timeout), 0.0, maxSeconds);
    const double micro = std::clamp(std::trunc((timeout - whole) * 1'000'000), 0.0, 999'999.0);
    timeval value{};
    value.tv_sec = static_cast<time_t>(whole);
    value.tv_usec = static_cast<suseconds_t>(micro);
    // A zero time-out would mean "wait forever" to the socket layer.
    if (value.tv_usec == 0 && whole < 1) value.tv_usec = 500'000;
    return value;
}

std::optional<HelperReply> HelperClient::exchange(const HelperRequest& request, double timeout) const {
    UnixSocket socket = UnixSocket::create();
    if (!socket.valid()) throw HelperError::connection("socket() failed");
    const InFlight inFlight(*interruption_, socket.fd());
    // Each step waits no longer than the exchange may still wait, which at the
    // application's end is the time left to it.
    const timeval own = timeValue(timeout);
    const double ownSeconds = static_cast<double>(own.tv_sec) + static_cast<double>(own.tv_usec) / 1e6;
    // Reaching the daemon keeps a floor of time at the end; its reply does not.
    const auto bound = [&](double floor) {
        const std::optional<double> left = inFlight.timeLeft(ownSeconds, floor);
        const timeval value = left ? timeValue(std::max(*left, noTimeLeft)) : own;
        socket.setReceiveTimeout(value);
        socket.setSendTimeout(value);
        return left;
    };
    const auto failed = [&](HelperError error) {
        inFlight.check();
        // The end woke it; the failure is the socket's shutdown, not the daemon's.
        if (inFlight.cutShort()) return HelperError::connection(endingText);
        return error;
    };

    // A connect to a full backlog waits for room within the step's time-out.
    const std::optional<double> reachLeft = bound(reachFloor);
    if (const int error = reach(socket, inFlight, reachLeft ? std::max(*reachLeft, noTimeLeft) : ownSeconds);
        error != 0)
        throw failed(connectFailure(error));
    if (const auto doubt = peerDoubt(socket)) throw HelperError::connection(*doubt);

    std::string line = request.encode();
    line.push_back('\n');
    bound(reachFloor);
    if (!socket.sendAll(line)) throw failed(HelperError::connection("send failed"));
    // Sent whole: from here on the daemon has it, whether or not its reply is awaited.
    const std::optional<double> replyLeft = bound(0);
    if (replyLeft && *replyLeft <= 0) return std::nullopt;

    // At the end the reply is awaited for the time left in all, not for each read: nothing
    // the daemon sends or fails to send holds the end past its time.
    const ReceivedLine received =
        replyLeft ? socket.receiveLine(maxReplyBytes, std::chrono::steady_clock::now() +
                                                          std::chrono::duration_cast<Instant::duration>(
                                                              std::chrono::duration<double>(*replyLeft)))
                  : socket.receiveLine(maxReplyBytes);
    inFlight.check();
    // At the end, a request sent whole and not answered is the daemon's to carry out.
    if (received.end != ReceivedLine::End::newline && inFlight.ending()) return std::nullopt;
    if (received.end == ReceivedLine::End::timedOut) throw HelperError::timeout();
    if (received.end == ReceivedLine::End::failed)
        throw HelperError::connection(systemErrorText(received.error));
    // An early close, or the cap reached without a newline, leaves no complete reply.
    const auto replyLine = received.line();
    if (!replyLine) throw HelperError::timeout();
    try {
        // Bytes after the newline are ignored, and so is the reply's id.
        return HelperReply::decode(*replyLine);
    } catch (const HelperDecodingError& error) {
        throw HelperError::invalidResponse(error.what());
    }
}

int HelperClient::reach(UnixSocket& socket, const InFlight& inFlight, double seconds) const {
    const Instant deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<Instant::duration>(
                                                                    std::chrono::duration<double>(seconds));
    int error = ENOENT;
    for (const std::string_view path : {consoleSocketPath, socketPath}) {
        const auto address = UnixSocket::address(RootPrefix::resolve(path));
        if (!address) {
            // Under a long root prefix the console socket's longer path may not fit where the
            // other's does.
            if (path == consoleSocketPath) continue;
            throw HelperError::connection("socket path too long");
        }
        // Nothing wakes a connect that waits for room in a full backlog, not even a shutdown
        // of its socket: it waits in slices, and looks between them whether it was cut short.
        // A place the daemon frees is taken by whoever connects first, so a slice ends and
        // the next begins without a pause.
        for (;;) {
            inFlight.checkGoingOn();
            const double left =
                std::chrono::duration<double>(deadline - std::chrono::steady_clock::now()).count();
            if (left <= 0) {
                error = EAGAIN;
                break;
            }
            // Not `timeValue`, whose floor would stretch a last slice under a microsecond to
            // half a second.
            socket.setSendTimeout(sliceValue(std::min(left, connectSliceSeconds)));
            error = socket.connect(*address);
            if (error != EAGAIN && error != EINTR) break;
        }
        // A socket another user put at the console socket's path is passed by, as one the
        // daemon did not make: nothing is sent there.
        if (error == 0 && path == consoleSocketPath && peerDoubt(socket)) {
            if (const int renewed = renew(socket)) return renewed;
            error = ENOENT;
            continue;
        }
        // Where the console socket is not this user's, or not there (an older daemon, or
        // none), the socket anyone may open is used.
        if (error != EACCES && error != EPERM && error != ENOENT && error != ECONNREFUSED) break;
    }
    return error;
}

HelperReply HelperClient::call(HelperCommand command, std::optional<std::string> key,
                               std::optional<std::int64_t> value, std::optional<HelperBytes> bytes,
                               std::optional<bool> flag, double timeout) const {
    if (!isSocketPresent()) throw HelperError::notInstalled();
    const HelperRequest request(command, std::move(key), value, std::move(bytes), flag);
    std::optional<HelperReply> reply = exchange(request, timeout);
    if (!reply) {
        // Left to the daemon at the application's end: a change is made once it answers
        // again; what was to be read never comes.
        if (onlyReads(command)) throw HelperError::timeout();
        return HelperReply{request.id, true};
    }
    if (!reply->ok) {
        throw HelperError::remote(reply->error.value_or("helper rejected " + std::string(wireName(command))));
    }
    return std::move(*reply);
}

bool HelperClient::ping() const noexcept {
    try {
        call(HelperCommand::ping, {}, {}, {}, {}, pingTimeout);
        return true;
    } catch (...) {
        return false;
    }
}

HelperStatus HelperClient::status(double timeout) const {
    HelperReply reply = call(HelperCommand::status, {}, {}, {}, {}, timeout);
    if (!reply.status) throw HelperError::invalidResponse("missing status");
    return std::move(*reply.status);
}

HelperProbe HelperClient::probe(double timeout) const noexcept {
    try {
        HelperReply reply = call(HelperCommand::status, {}, {}, {}, {}, timeout);
        if (!reply.status) return HelperProbe::failed("missing status");
        return HelperProbe::connected(std::move(*reply.status));
    } catch (const HelperError& error) {
        switch (error.kind()) {
            case HelperError::Kind::notInstalled:
                return HelperProbe::missingSocket();
            case HelperError::Kind::notRunning:
                return HelperProbe::notRunning();
            case HelperError::Kind::permissionDenied:
                return HelperProbe::permissionDenied();
            case HelperError::Kind::timeout:
                return HelperProbe::timeout();
            case HelperError::Kind::connection:
            case HelperError::Kind::invalidResponse:
            case HelperError::Kind::remote:
                break;
        }
        return HelperProbe::failed(error.description());
    } catch (const std::exception& error) {
        return HelperProbe::failed(error.what());
    } catch (...) {
        return HelperProbe::failed("unknown error");
    }
}

HelperBytes HelperClient::smcRead(const std::string& key, double timeout) const {
    HelperReply reply = call(HelperCommand::smcRead, key, {}, {}, {}, timeout);
    if (!reply.bytes) throw HelperError::invalidResponse("missing SMC bytes");
    return std::move(*reply.bytes);
}

void HelperClient::smcWrite(const std::string& key, const HelperBytes& bytes, double timeout) const {
    call(HelperCommand::smcWrite, key, {}, bytes, {}, timeout);
}

void HelperClient::nativeSet(std::int64_t limit) const {
    call(HelperCommand::nativeSet, {}, limit, {}, {}, nativeTimeout);
}

void HelperClient::nativeClear() const {
    call(HelperCommand::nativeClear, {}, {}, {}, {}, nativeTimeout);
}

void HelperClient::setAdapterCut(bool cut) const {
    call(HelperCommand::adapterCut, {}, {}, {}, cut, adapterCutTimeout);
}

void HelperClient::setSleepDisabled(bool disabled) const {
    call(HelperCommand::sleepDisabled, {}, {}, {}, disabled, sleepTimeout);
}

void HelperClient::setMagSafeLED(std::int64_t mode) const {
    call(HelperCommand::magsafeLED, {}, mode, {}, {}, magSafeTimeout);
}

void HelperClient::setLowPowerMode(bool on) const {
    call(HelperCommand::lowPowerMode, {}, {}, {}, on, lowPowerTimeout);
}

void HelperClient::heartbeat() const noexcept {
    try {
        call(HelperCommand::heartbeat, {}, {}, {}, {}, heartbeatTimeout);
    } catch (...) {
        // A missed heartbeat is harmless: the next one follows in 20 s.
    }
}

void HelperClient::shutdown() const {
    call(HelperCommand::shutdown, {}, {}, {}, {}, shutdownTimeout);
}

}  // namespace halvex
