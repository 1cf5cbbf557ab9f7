/*
 * Changes the system's charge limit and believes a change only once a polled status shows it.
 * Setting and clearing go through both the client and the preference domain, so a client error
 * there is swallowed and the poll decides; enabling has the client alone, so its error reaches the
 * caller. A cancelled poll counts as unconfirmed: the call then throws although its writes were
 * made.
 */
#include "HalvexHelper/HelperNativeLimit.h"

#include <nlohmann/json.hpp>
#include <string>

#include "HalvexCore/Logger/HXLog.h"
#include "HalvexCore/MCL/MCLError.h"
#include "HalvexHelper/HelperFailure.h"

namespace halvex {
namespace {

// With a 0.1 s pause after each read, 30 reads give the agent about 3 seconds; a limit of 80 or
// more may use two such rounds.
constexpr int setAttempts = 30;
constexpr int switchAttempts = 20;
/// At and above this the client accepts the limit from anyone, so it is asked directly
/// when the preference domain alone did not take.
constexpr int clientSettableFrom = 80;

}  // namespace

HelperNativeLimit::HelperNativeLimit(std::shared_ptr<NativeLimitSystem> system,
                                     std::shared_ptr<Sleeper> sleeper)
    : system_(std::move(system)), sleeper_(std::move(sleeper)) {}

template <class Done>
bool HelperNativeLimit::poll(int attempts, Done done) {
    // Cancelling does not interrupt a pause: it is noticed before the next read.
    for (int attempt = 0; attempt < attempts && !cancelled_; ++attempt) {
        if (done(system_->status())) return true;
        sleeper_->sleep(pollInterval);
    }
    return false;
}

bool HelperNativeLimit::pollForLimit(int percent) {
    return poll(setAttempts, [percent](const MCLStatus& status) {
        // A missing applied limit equals no percentage, so it keeps the poll going.
        return status.enabled && status.appliedLimit == percent;
    });
}

void HelperNativeLimit::set(int percent) {
    if (!system_->status().enabled) {
        try {
            system_->enable();
        } catch (const MCLError&) {
            // The feature state written below enables it for the agent instead.
        }
    }
    system_->setDomainValue("MCLTempDisabledUntilDate", std::nullopt);
    system_->setDomainValue("mclLimitValue", percent);
    if (!system_->status().enabled) system_->setDomainValue("MCLFeatureState", 1);
    // Written out before the notification, so that whoever reads the domain on hearing it finds
    // the new values.
    if (!system_->synchronizeDomain()) throw HelperFailure("could not write PowerUIAgent preferences");
    system_->postDomainChanged();
    HXLog::file("native limit requested: " + std::to_string(percent) + "%");

    if (pollForLimit(percent)) return;
    // 75 fails after the first poll, while 80 gets a direct request and a second one.
    if (percent >= clientSettableFrom) {
        try {
            system_->setLimit(percent);
        } catch (const MCLError&) {
            // Only the poll below decides.
        }
        if (pollForLimit(percent)) return;
    }
    const auto applied = system_->status().appliedLimit;
    throw HelperFailure("macOS did not apply the " + std::to_string(percent) + "% limit (agent reports " +
                        (applied ? std::to_string(*applied) : std::string("none")) + "%)");
}

void HelperNativeLimit::enable() {
    system_->enable();
    if (!poll(switchAttempts, [](const MCLStatus& status) { return status.enabled; })) {
        throw HelperFailure("macOS did not enable its charge limit");
    }
}

void HelperNativeLimit::clear() {
    try {
        system_->disable();
    } catch (const MCLError&) {
        // The domain written below turns it off for the agent as well.
    }
    system_->setDomainValue("mclLimitValue", std::nullopt);
    system_->setDomainValue("MCLFeatureState", 0);
    // The result is not checked here, as the poll below settles the outcome.
    system_->synchronizeDomain();
    system_->postDomainChanged();
    if (!poll(switchAttempts, [](const MCLStatus& status) { return !status.enabled; })) {
        throw HelperFailure("macOS kept its charge limit enabled");
    }
}

}  // namespace halvex
