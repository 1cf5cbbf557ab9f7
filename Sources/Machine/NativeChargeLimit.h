#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "Machine/FirmwareCharger.h"

namespace halvex {

/// An error object as the smart-charge client hands it back.
struct NativeLimitError {
    std::int64_t code = 0;
    /// The localized description's bytes (not necessarily UTF-8); absent when it has none.
    std::optional<std::string> description;

    bool operator==(const NativeLimitError&) const = default;
};

/// What one call of the smart-charge client returned.
struct NativeLimitReply {
    bool succeeded = true;
    /// The call's value: the limit of a limit read, -1 for none.
    std::int64_t value = 0;
    /// The error object of a failed call, when it came with one.
    std::optional<NativeLimitError> error;
};

/// A fault injected into the client's calls.
struct NativeLimitFault {
    /// Every changing call fails with this error object; absent: it fails without one.
    std::optional<NativeLimitError> error;
    /// The limit read fails too (with the same error object, or a generic one).
    bool affectsLimitRead = false;
};

/// The system's own charge limit as its power agent keeps it. Changes, whether through
/// the smart-charge client or through the agent's preferences, take effect a short
/// while later on the laptop's clock; below 80 % only root may set a limit.
class NativeChargeLimit {
public:
    /// Where the agent keeps the limit, and the notification that makes it look again.
    static constexpr std::string_view preferenceDomain = "com.apple.smartcharging.topoffprotection";
    static constexpr std::string_view changedNotification = "com.apple.smartcharging.defaultschanged";

    static constexpr double applyDelaySeconds = 0.5;
    /// The lowest limit that a process other than root may set.
    static constexpr int lowestUnprivilegedLimit = 80;
    /// The limit held when the limit is enabled without one ever set.
    static constexpr int defaultLimit = 80;
    /// Changes waiting at once; the oldest give way to newer ones.
    static constexpr std::size_t maxPending = 256;

    // The platform's error objects for refused calls (POSIX codes as the platform numbers them).
    static constexpr std::int64_t notPermittedCode = 1;
    static constexpr std::string_view notPermittedText =
        "The operation couldn’t be completed. Operation not permitted";
    static constexpr std::int64_t invalidArgumentCode = 22;
    static constexpr std::string_view invalidArgumentText =
        "The operation couldn’t be completed. Invalid argument";
    static constexpr std::int64_t notSupportedCode = 45;
    static constexpr std::string_view notSupportedText =
        "The operation couldn’t be completed. Operation not supported";

    explicit NativeChargeLimit(bool supported = false) : supported_(supported) {}

    /// Forgets everything for a laptop that does (or does not) support the limit.
    void reset(bool supported);

    /// Applies every change that is due at `now` (seconds of uptime).
    void advance(double now);

    bool supported() const { return supported_; }
    bool enabled() const { return enabled_; }
    /// The limit in percent; -1 when none was ever set.
    int limit() const { return limit_; }
    std::size_t pendingChanges() const { return pending_.size(); }

    // The smart-charge client's calls, made by a process of user `caller` at `now`.
    NativeLimitReply readLimit() const;
    NativeLimitReply setLimit(std::int64_t percent, uid_t caller, double now);
    NativeLimitReply enable(uid_t caller, double now);
    NativeLimitReply disable(uid_t caller, double now);

    /// The agent's answer to its preferences changing: "MCLFeatureState" 1 or 0 switches
    /// the limit on or off and an "mclLimitValue" from 0 to 100 becomes the limit; a key
    /// that is missing or holds anything else changes nothing.
    void preferencesChanged(const nlohmann::json& domain, double now);

    /// Lowers the charger's limit to the native one while it is enabled.
    void constrain(ChargerDecision& decision, double levelPercent) const;

    /// Changes are accepted but never take effect.
    void setNeverApplies(bool never) { neverApplies_ = never; }
    bool neverApplies() const { return neverApplies_; }
    void setFault(std::optional<NativeLimitFault> fault) { fault_ = std::move(fault); }
    const std::optional<NativeLimitFault>& fault() const { return fault_; }

private:
    struct Change {
        double due = 0;
        std::optional<bool> enabled;
        std::optional<int> limit;
    };

    /// The refusal of a changing call, when it is refused.
    std::optional<NativeLimitReply> refusal() const;
    void schedule(Change change, double now);

    bool supported_;
    bool enabled_ = false;
    int limit_ = -1;
    bool neverApplies_ = false;
    std::optional<NativeLimitFault> fault_;
    std::deque<Change> pending_;
};

}  // namespace halvex
