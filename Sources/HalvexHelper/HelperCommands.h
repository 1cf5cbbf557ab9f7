#pragma once

#include <functional>
#include <memory>

#include "HalvexCore/HelperProtocol/HelperReply.h"
#include "HalvexCore/HelperProtocol/HelperRequest.h"
#include "HalvexCore/HelperProtocol/HelperStatus.h"
#include "HalvexCore/SMC/SMCConnection.h"
#include "HalvexHelper/HelperAdapterCut.h"
#include "HalvexHelper/HelperNativeLimit.h"
#include "HalvexHelper/HelperSleep.h"
#include "HalvexHelper/SMCAccess.h"

namespace halvex {

/// What the daemon does for each command: the argument checks in order, the action and
/// the reply. Runs on whichever queue the server picked for the command.
class HelperCommands {
public:
    /// What the commands act on; everything must outlive this object.
    struct Context {
        SMCAccess& smc;
        HelperAdapterCut& adapterCut;
        HelperSleep& sleep;
        HelperNativeLimit& nativeLimit;
        std::function<HelperStatus()> currentStatus;
        /// Starts the delayed shutdown that a `shutdown` request asks for.
        std::function<void()> scheduleShutdown;
    };

    explicit HelperCommands(Context context);

    /// True for the commands answered on the control queue beside running operations.
    static bool isControlCommand(HelperCommand command);

    /// Runs one command and builds its reply (with the request's id); never throws. A
    /// failure is logged and answered with its text.
    HelperReply process(const HelperRequest& request);

private:
    /// The successful reply's fields; throws the command's failure.
    HelperReply perform(const HelperRequest& request);
    HelperReply smcRead(const HelperRequest& request);
    HelperReply smcWrite(const HelperRequest& request);
    HelperReply magSafeLED(const HelperRequest& request);
    /// The SMC connection; throws "SMC unavailable" without one.
    std::shared_ptr<SMCConnection> requireSMC();

    Context context_;
};

}  // namespace halvex
