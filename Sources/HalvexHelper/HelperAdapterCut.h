#pragma once

#include <atomic>
#include <memory>
#include <string_view>

#include "HalvexCore/HelperProtocol/HelperBytes.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "HalvexHelper/AdapterSensor.h"
#include "HalvexHelper/SMCAccess.h"
#include "Platform/Clock.h"

namespace halvex {

/// The power-adapter cut that the daemon holds: made with the `adapterCut` command or by
/// writing a cut key with `smcWrite`, and released when the application goes quiet, at
/// shutdown and at the next start. Changed only on the operations queue; `isHeld()` may be
/// read from any thread.
class HelperAdapterCut {
public:
    /// How long the adapter gets to disappear from the battery's readings after a change.
    static constexpr double settleSeconds = 0.8;

    HelperAdapterCut(std::shared_ptr<SMCAccess> smc, std::shared_ptr<AdapterSensor> adapter,
                     std::shared_ptr<Sleeper> sleeper);

    /// The daemon holds a cut that it must release.
    bool isHeld() const { return held_.load(); }

    /// Cuts (true) or restores (false) the adapter and checks the outcome; throws
    /// HelperFailure or SMCError.
    void setAdapterCut(bool cut);
    /// Writes 0 to every readable cut key and forgets the cut; does nothing without an SMC.
    void releaseAdapterCut();
    /// At start: clears whatever cut a previous run left, logging each readable key.
    void releaseAdapterCutAtStartup();
    /// Records a successful `smcWrite` of a cut key: a non-zero value holds a cut, zero
    /// releases that key's cut. Other keys are ignored.
    void noteWrite(std::string_view key, const HelperBytes& bytes);

private:
    /// Writes 0 to every readable cut key, ignoring failures.
    void writeZeroToReadableKeys(SMCConnection& smc);
    void cut(SMCConnection& smc);
    void restore(SMCConnection& smc);
    void forget();

    std::shared_ptr<SMCAccess> smc_;
    std::shared_ptr<AdapterSensor> adapter_;
    std::shared_ptr<Sleeper> sleeper_;
    std::atomic<bool> held_{false};
    /// One bit per entry of the adapter cut keys: the keys known to hold a cut.
    unsigned writtenCuts_ = 0;
};

}  // namespace halvex
