#pragma once

#include <memory>

#include "EventLoopWait.h"
#include "Halvex/Model/AppModel.h"
#include "HalvexUI/Onboarding/OnboardingView.h"
#include "HalvexUI/Onboarding/SetupView.h"
#include "HalvexUI/Windows/SetupWindow.h"
#include "Support/App/AppModelFixture.h"

namespace halvex::test {

/// The real model on scripted hardware (the battery at 65 % on the adapter, with a
/// design capacity) and a first-run window on it that counts its two closing actions.
class FirstRunOnModel : public AppModelFixture {
protected:
    FirstRunOnModel() {
        model().start();
        settle();
        BatterySnapshot battery = reading(65, true, true);
        battery.designCapacitymAh = 5100;
        battery.cycleCount = 12;
        hardware->engineSide.setReadingPercentage(65);
        publishReading(battery);
        tickOnce();
    }
    ~FirstRunOnModel() override { window.reset(); }

    /// Opens the window on the tour or on the checklist, without motion.
    SetupWindow& open(bool tour) {
        window = std::make_unique<SetupWindow>(
            model(), [this] { ++finished; }, [this] { ++closed; }, tour, true);
        window->show();
        sync();
        return *window;
    }
    OnboardingView& onboarding() { return window->onboarding(); }
    SetupView& setup() { return *onboarding().setup(); }

    /// Runs the model's queues, then delivers the window's pending updates.
    void sync() {
        settle();
        processPostedEvents();
    }

    /// What the scripted hardware reports from the next tick on, published by one tick.
    void scriptHardware(ChargeBackendKind backend, bool helperAvailable) {
        hardware->engineSide.setBackend(backend);
        hardware->engineSide.setHelperAvailable(helperAvailable);
        tickOnce();
        sync();
    }

    /// A daemon that answers with the current protocol.
    void connectDaemon(ChargeBackendKind backend = ChargeBackendKind::firmwareLimit) {
        hardware->engineSide.setHelperStatus(HelperStatus("2.1.0", 321, false, false, false, std::nullopt,
                                                          "firmware", clock->now(), std::nullopt, 2));
        scriptHardware(backend, true);
    }

    std::unique_ptr<SetupWindow> window;
    int finished = 0;
    int closed = 0;
};

}  // namespace halvex::test
