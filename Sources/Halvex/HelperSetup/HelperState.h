#pragma once

#include <string>

#include "HalvexCore/HelperProtocol/HelperProbe.h"

namespace halvex {

/// The daemon's health as the interface shows it.
class HelperState {
public:
    /// In declaration order.
    enum class Kind { notResponding, starting, installing, notInstalled, needsApproval, outdated, connected };

    /// Installed, past the grace period, and silent; carries the last probe.
    static HelperState notResponding(HelperProbe probe) {
        return HelperState(Kind::notResponding, std::move(probe));
    }
    static HelperState starting() { return HelperState(Kind::starting); }
    static HelperState installing() { return HelperState(Kind::installing); }
    static HelperState notInstalled() { return HelperState(Kind::notInstalled); }
    static HelperState needsApproval() { return HelperState(Kind::needsApproval); }
    static HelperState outdated() { return HelperState(Kind::outdated); }
    static HelperState connected() { return HelperState(Kind::connected); }

    Kind kind() const { return kind_; }
    /// The probe of `notResponding`; a missing-socket probe for the other cases.
    const HelperProbe& probe() const { return probe_; }

    /// The one-line explanation shown under the state's title.
    std::string detail() const;
    /// The name in the diagnostics report.
    std::string diagnosticName() const;
    /// Whether the state's own action installs the daemon (notResponding, notInstalled and
    /// outdated): where the install is refused, that action is not offered.
    bool actionInstalls() const {
        return kind_ == Kind::notResponding || kind_ == Kind::notInstalled || kind_ == Kind::outdated;
    }

    /// Same case; two `notResponding` values also need equal probes.
    bool operator==(const HelperState& other) const {
        return kind_ == other.kind_ && (kind_ != Kind::notResponding || probe_ == other.probe_);
    }

    /// The facts the state is derived from, in the order they are tested.
    struct Inputs {
        bool installing = false;
        bool available = false;
        bool needsUpdate = false;
        bool needsApproval = false;
        bool filesInstalled = false;
        bool withinGracePeriod = false;
        HelperProbe probe = HelperProbe::missingSocket();
    };
    static HelperState derive(const Inputs& inputs);

private:
    explicit HelperState(Kind kind, HelperProbe probe = HelperProbe::missingSocket())
        : kind_(kind), probe_(std::move(probe)) {}

    Kind kind_;
    HelperProbe probe_;
};

}  // namespace halvex
