#pragma once

// The application launched as its program launches it (a tray, no move offer), with its
// settings and data in a folder of this run, on whatever laptop the benchmark serves. It
// starts as a returning user's: the welcome tour done, so no window of its own opens.

#include <cstdio>
#include <memory>
#include <optional>

#include "Halvex/Settings/AppSettings.h"
#include "HalvexUI/App/AppDelegate.h"
#include "HalvexUI/Views/HalvexStyle.h"
#include "Platform/Qt/QtMainQueue.h"
#include "Platform/UserDefaults.h"
#include "Support/ScopedEnvironment.h"
#include "Support/TempDirectory.h"

namespace halvex::bench {

class LaunchedApplication {
public:
    /// Makes the delegate and finishes its launch; false, after saying why, when it failed.
    bool launch() {
        AppSettings settings = AppSettings::loadOrInitial();
        settings.hasCompletedOnboarding = true;
        if (!settings.save(UserDefaults::standard())) {
            std::fprintf(stderr, "the settings could not be saved in %s\n",
                         UserDefaults::defaultFolder().c_str());
            return false;
        }
        // The program installs the application style before its delegate; so does this.
        HalvexStyle::install();
        delegate_.emplace(mainQueue_, AppDelegate::Options{.trayAvailable = true, .offerMove = false});
        bool launched = false;
        delegate_->didFinishLaunching([&launched](bool ok) { launched = ok; });
        if (!launched) std::fprintf(stderr, "launch failed: %s\n", delegate_->failure().value_or("").c_str());
        return launched;
    }

    AppDelegate& delegate() { return *delegate_; }

private:
    test::TempDirectory home_;
    test::ScopedEnvironment config_{"XDG_CONFIG_HOME", home_.file("config").c_str()};
    test::ScopedEnvironment data_{"XDG_DATA_HOME", home_.file("data").c_str()};
    test::ScopedEnvironment skipMove_{"HX_SKIP_MOVE", "1"};
    std::shared_ptr<QtMainQueue> mainQueue_ = std::make_shared<QtMainQueue>();
    std::optional<AppDelegate> delegate_;
};

}  // namespace halvex::bench
