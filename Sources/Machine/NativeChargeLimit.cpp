/*
 * Keeps the state of the system charge limit and a queue of changes that have been accepted but
 * not yet applied. The client calls and the preferences both end in `schedule`, which stamps a
 * change with its due time; `advance` later moves due changes into `enabled_` and `limit_`. Reads
 * and `constrain` see only that applied state, so a new limit shows once `advance` has run at or
 * after its due time.
 */
#include "Machine/NativeChargeLimit.h"

#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>

namespace halvex {
namespace {

NativeLimitReply failed(std::int64_t code, std::string_view text) {
    return {false, 0, NativeLimitError{code, std::string(text)}};
}

/// A preference value as a whole number: an integer, a whole floating-point number or a
/// boolean; absent otherwise.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& domain, const char* key) {
    const auto found = domain.find(key);
    if (found == domain.end()) return std::nullopt;
    // Lets a preference stored as true or false serve as 1 or 0.
    if (found->is_boolean()) return found->get<bool>() ? 1 : 0;
    // Unsigned values are tested first because the library's `is_number_integer` is true for them
    // as well, and a value above INT64_MAX has no signed equivalent.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
        return static_cast<std::int64_t>(value);
    }
    if (found->is_number_integer()) return found->get<std::int64_t>();
    if (found->is_number_float()) {
        const double value = found->get<double>();
        // 80.0 gives 80, while 80.5 and infinity give nothing. Up to 1e15 a double holds whole
        // numbers exactly and the cast cannot overflow.
        if (std::isfinite(value) && value == std::trunc(value) && std::abs(value) <= 1e15) {
            return static_cast<std::int64_t>(value);
        }
    }
    return std::nullopt;
}

}  // namespace

void NativeChargeLimit::reset(bool supported) {
    *this = NativeChargeLimit(supported);
}

void NativeChargeLimit::advance(double now) {
    // The delay is the same for every change, so with a clock that never runs backwards the queue
    // is in due order and the loop may stop at the first change still waiting.
    while (!pending_.empty() && pending_.front().due <= now) {
        // Copied, because `pop_front` destroys the element.
        const Change change = pending_.front();
        pending_.pop_front();
        if (change.enabled) enabled_ = *change.enabled;
        if (change.limit) limit_ = *change.limit;
    }
}

void NativeChargeLimit::schedule(Change change, double now) {
    // Only new changes are dropped; those already queued still take effect.
    if (neverApplies_) return;
    change.due = now + applyDelaySeconds;
    if (pending_.size() >= maxPending) pending_.pop_front();
    pending_.push_back(change);
}

// Missing support outranks an injected fault. A fault without an error object gives a failed reply
// that has none either.
std::optional<NativeLimitReply> NativeChargeLimit::refusal() const {
    if (!supported_) return failed(notSupportedCode, notSupportedText);
    if (fault_) return NativeLimitReply{false, 0, fault_->error};
    return std::nullopt;
}

NativeLimitReply NativeChargeLimit::readLimit() const {
    if (supported_ && fault_ && fault_->affectsLimitRead) {
        NativeLimitReply reply{false, -1, fault_->error};
        if (!reply.error)
            reply.error = NativeLimitError{invalidArgumentCode, std::string(invalidArgumentText)};
        return reply;
    }
    // A laptop without support answers successfully with -1, the same value as when no limit was
    // ever set.
    return {true, supported_ ? limit_ : -1, std::nullopt};
}

NativeLimitReply NativeChargeLimit::setLimit(std::int64_t percent, uid_t caller, double now) {
    if (auto refused = refusal()) return *refused;
    // The range is checked before the privilege: 101 is an invalid argument even for root, 79
    // needs root, and 80 is open to every user.
    if (percent < 0 || percent > 100) return failed(invalidArgumentCode, invalidArgumentText);
    if (percent < lowestUnprivilegedLimit && caller != 0) return failed(notPermittedCode, notPermittedText);
    // Setting a limit also switches it on. The due time of 0 is a placeholder that `schedule`
    // overwrites.
    schedule({0, true, static_cast<int>(percent)}, now);
    return {};
}

NativeLimitReply NativeChargeLimit::enable(uid_t, double now) {
    if (auto refused = refusal()) return *refused;
    Change change{0, true, std::nullopt};
    if (limit_ < 0) change.limit = defaultLimit;
    schedule(change, now);
    return {};
}

NativeLimitReply NativeChargeLimit::disable(uid_t, double now) {
    if (auto refused = refusal()) return *refused;
    // The limit itself is kept, so a later `enable` brings it back.
    schedule({0, false, std::nullopt}, now);
    return {};
}

void NativeChargeLimit::preferencesChanged(const nlohmann::json& domain, double now) {
    if (!supported_ || !domain.is_object()) return;
    Change change;
    // A missing value compares unequal to both 0 and 1 and so leaves the state alone.
    if (const auto state = wholeNumber(domain, "MCLFeatureState"); state == 0 || state == 1) {
        change.enabled = *state == 1;
        if (*state == 1 && limit_ < 0) change.limit = defaultLimit;
    }
    if (const auto value = wholeNumber(domain, "mclLimitValue"); value && *value >= 0 && *value <= 100) {
        // Replaces the default chosen above: state 1 with value 90 gives 90, not 80. Both parts
        // travel in one change and apply together.
        change.limit = static_cast<int>(*value);
    }
    if (change.enabled || change.limit) schedule(change, now);
}

void NativeChargeLimit::constrain(ChargerDecision& decision, double levelPercent) const {
    if (!supported_ || !enabled_ || limit_ < 0) return;
    // The native limit can only tighten the decision: against a charger limit of 90 a native 80
    // wins, against 70 the charger's limit and description stay.
    if (!decision.limitPercent || limit_ < *decision.limitPercent) {
        decision.limitPercent = limit_;
        decision.limitDescription = "native limit " + std::to_string(limit_) + "%";
    }
    if (levelPercent >= limit_) decision.chargingAllowed = false;
}

}  // namespace halvex
