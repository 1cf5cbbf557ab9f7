#include "HalvexUI/App/AppDelegate.h"

#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <csignal>

#include "Halvex/App/MoveOffer.h"
#include "Halvex/App/Relocation.h"
#include "Halvex/HelperSetup/AppLocation.h"
#include "Halvex/HelperSetup/HelperInstaller.h"
#include "HalvexUI/App/QtMoveOfferPrompt.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "HalvexUI/Windows/SetupWindow.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/LoginItems/SystemBackgroundApproval.h"
#include "Platform/Qt/DBusNotificationCenter.h"
#include "Platform/Qt/QtAlertPresenter.h"
#include "Platform/Qt/QtPasteboard.h"
#include "Platform/Qt/TaskbarPresence.h"
#include "Platform/UserDefaults.h"

namespace halvex {
namespace {

/// The first-run window opens this long after launch, once the status item is in place.
constexpr int setupDelayMilliseconds = 700;

bool offerMoveToApplications() {
    const auto location = AppLocation::current();
    QtMoveOfferPrompt prompt;
    return MoveOffer::offer(
        location, AppLocation::isDevelopmentBuild(), UserDefaults::standard(), prompt, [&location] {
            Relocation().moveAndRelaunch(
                Relocation::Request{MainBundle::path(), AppLocation::destination(), location, ::getpid()});
        });
}

}  // namespace

AppDelegate::AppDelegate(std::shared_ptr<MainQueue> mainQueue, Options options, QObject* parent)
    : QObject(parent),
      mainQueue_(mainQueue),
      options_(options),
      notifications_(mainQueue),
      urls_(notifications_) {}

AppDelegate::~AppDelegate() {
    // The windows go before the model they show.
    statusController_.reset();
}

bool AppDelegate::didFinishLaunching() {
    terminationSource_ = std::make_unique<SignalSource>(SIGTERM, mainQueue_, [] { QApplication::quit(); });

    if (options_.offerMove && offerMoveToApplications()) {
        QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
        return false;
    }

    try {
        SystemModelServices::Inputs inputs;
        inputs.mainQueue = mainQueue_;
        inputs.notificationCenter = std::make_shared<DBusNotificationCenter>();
        inputs.alerts = std::make_shared<QtAlertPresenter>();
        inputs.pasteboard = std::make_shared<QtPasteboard>();
        services_ = SystemModelServices::make(std::move(inputs));
        auto approval = services_->services.approval;
        HelperInstaller::setApprovalQuery(
            [approval](const std::string& plist) { return approval->statusForLegacyPlist(plist); });
        model_ = AppModel::create(services_->services);
    } catch (const std::exception& error) {
        failure_ = error.what();
        return false;
    }
    chargeActions_ = std::make_unique<AppModelChargeActions>(*model_);
    // No Dock here: while the Dock icon is off, the windows stay out of the taskbar.
    TaskbarPresence::setShown(model_->settings.get().showDockIcon);
    statusController_ = std::make_unique<StatusItemController>(
        *model_, notifications_, [] { QApplication::quit(); }, options_.trayAvailable);
    urls_.setTargets(chargeActions_.get(), statusController_.get());
    model_->start();

    if (!model_->settings.get().hasCompletedOnboarding) {
        QTimer::singleShot(setupDelayMilliseconds, statusController_.get(),
                           [controller = statusController_.get()] { controller->openSetup(std::nullopt); });
    }
    return true;
}

void AppDelegate::willTerminate() {
    if (model_) model_->shutdown();
}

void AppDelegate::reopen() {
    if (!model_ || !statusController_) return;
    for (const QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible()) return;
    }
    if (!model_->settings.get().hasCompletedOnboarding) {
        statusController_->openSetup(std::nullopt);
    } else {
        statusController_->openSettings();
    }
}

void AppDelegate::open(const std::vector<std::string>& urls) {
    urls_.handle(urls);
}

}  // namespace halvex
