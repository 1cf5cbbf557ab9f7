#pragma once

#include <memory>
#include <string>

#include "Halvex/Energy/EnergyMonitor.h"
#include "Halvex/History/HistoryStore.h"
#include "Halvex/Model/AppModel.h"
#include "Halvex/Processes/ProcessThrottler.h"
#include "HalvexCore/Hardware/HardwareController.h"

namespace halvex {

/// The application model's services on the real system. What needs the windowing
/// toolkit (notifications, alerts, the clipboard) and the main queue come from the
/// caller, so this part stays free of it.
struct SystemModelServices {
    /// What only the caller can give.
    struct Inputs {
        std::shared_ptr<MainQueue> mainQueue;
        std::shared_ptr<UserNotificationCenter> notificationCenter;
        std::shared_ptr<AlertPresenter> alerts;
        std::shared_ptr<Pasteboard> pasteboard;
        /// The program the login item starts; empty means this process's executable.
        std::string executablePath;
    };

    /// Builds every service; `UserDefaults::standard()` must open (it throws
    /// UserDefaultsError otherwise), and std::invalid_argument names a missing input.
    static SystemModelServices make(Inputs inputs);

    AppModel::Services services;
    /// The parts the interface uses beside the model.
    std::shared_ptr<HardwareController> controller;
    std::shared_ptr<HistoryStore> historyStore;
    std::shared_ptr<ProcessThrottler> throttler;
    std::shared_ptr<EnergyMonitor> energy;
};

/// Stands in for the system's switch of background jobs where there is none to ask:
/// every job counts as allowed, and there is no settings page to open.
class AllowingBackgroundApproval final : public BackgroundApproval {
public:
    LoginItemStatus statusForLegacyPlist(const std::string&) const override {
        return LoginItemStatus::enabled;
    }
    void openLoginItemsSettings() override {}
};

}  // namespace halvex
