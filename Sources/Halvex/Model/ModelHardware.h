#pragma once

#include "HalvexCore/Hardware/ChargeHardware.h"
#include "HalvexCore/HelperProtocol/HelperProbe.h"
#include "HalvexCore/MCL/MCLStatus.h"

namespace halvex {

/// What the application model needs of the machine besides what the charge engine
/// uses: the daemon's health, heartbeat and switches, the installed files and the
/// native limit's status. Every call blocks; the model makes them on its work queue.
class ModelHardware : public ChargeHardware {
public:
    /// The last probe result that was taken into account.
    virtual HelperProbe lastHelperProbe() const = 0;
    /// Tells the daemon the application is alive; failures are ignored.
    virtual void heartbeat() = 0;
    /// True disables system sleep through the daemon; throws HelperError.
    virtual void setSleepDisabled(bool disabled) = 0;
    /// True turns Low Power Mode on through the daemon; throws HelperError.
    virtual void setLowPowerMode(bool on) = 0;
    /// The daemon's executable and job file are installed.
    virtual bool helperFilesInstalled() const = 0;
    /// The native charge limit as the system reports it.
    virtual MCLStatus nativeLimitStatus() const = 0;
    /// Whether the power adapter is cut, by local reads (no daemon).
    virtual bool adapterCutInForce() const = 0;
    /// Makes the daemon exchanges from now on the application's last: those in flight stop
    /// waiting, later ones wait `seconds` at most, and changes left unanswered stay queued
    /// for the daemon, in order (HelperClient::finishWithin).
    virtual void finishDaemonCallsWithin(double seconds) = 0;
    /// Ends every daemon exchange in flight, and fails every later one, at once: for the
    /// application's end, once what it holds has been handed back.
    virtual void interruptDaemonCalls() = 0;
};

}  // namespace halvex
