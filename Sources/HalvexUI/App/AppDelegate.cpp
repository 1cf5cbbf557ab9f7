#include "HalvexUI/App/AppDelegate.h"

#include <unistd.h>

#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <csignal>
#include <exception>
#include <optional>
#include <string>
#include <utility>

#include "Halvex/App/MoveOffer.h"
#include "Halvex/App/Relocation.h"
#include "Halvex/HelperSetup/AppLocation.h"
#include "Halvex/HelperSetup/HelperInstaller.h"
#include "HalvexUI/StatusItem/StatusItemController.h"
#include "HalvexUI/Views/AccessibleEventGate.h"
#include "HalvexUI/Views/AccessiblePopup.h"
#include "HalvexUI/Views/AlertLook.h"
#include "HalvexUI/Windows/SettingsWindow.h"
#include "HalvexUI/Windows/SetupWindow.h"
#include "Platform/Bundle/MainBundle.h"
#include "Platform/Desktop/DesktopAnimations.h"
#include "Platform/Dispatch/ConcurrentQueue.h"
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

void AppDelegate::didFinishLaunching(std::function<void(bool launched)> launched) {
    terminationSource_ = std::make_unique<SignalSource>(SIGTERM, mainQueue_, [] { QApplication::quit(); });
    // Before the move offer's alert runs an event loop, in which a reader may first read the tree.
    registerApplicationAccessibility();
    installAccessibleEventGate();
    alerts_ = std::make_shared<QtAlertPresenter>(alertLook());

    if (!options_.offerMove) {
        launchModel(launched);
        return;
    }
    const auto location = AppLocation::current();
    MoveOffer::offer(
        location, AppLocation::isDevelopmentBuild(), UserDefaults::standard(), *alerts_,
        [this, location](std::function<void(std::optional<std::string>)> finished) {
            // The copy and the administrator prompt take their time; SIGTERM is heard meanwhile.
            const Relocation::Request request{MainBundle::path(), AppLocation::destination(), location,
                                              ::getpid()};
            ConcurrentQueue::global()->async(
                [mainQueue = std::weak_ptr<MainQueue>(mainQueue_), request, finished = std::move(finished)] {
                    std::optional<std::string> failure;
                    try {
                        Relocation().moveAndRelaunch(request);
                    } catch (const std::exception& error) {
                        failure = error.what();
                    }
                    if (const auto main = mainQueue.lock())
                        main->async([finished, failure] { finished(failure); });
                });
        },
        [this, launched = std::move(launched)](bool relocating) {
            if (!relocating) {
                launchModel(launched);
                return;
            }
            QTimer::singleShot(0, qApp, [] { QApplication::quit(); });
            launched(false);
        });
}

void AppDelegate::launchModel(const std::function<void(bool)>& launched) {
    try {
        SystemModelServices::Inputs inputs;
        inputs.mainQueue = mainQueue_;
        inputs.notificationCenter = std::make_shared<DBusNotificationCenter>();
        inputs.alerts = alerts_;
        inputs.pasteboard = std::make_shared<QtPasteboard>();
        services_ = SystemModelServices::make(std::move(inputs));
        auto approval = services_->services.approval;
        HelperInstaller::setApprovalQuery(
            [approval](const std::string& plist) { return approval->statusForLegacyPlist(plist); });
        model_ = AppModel::create(services_->services);
    } catch (const std::exception& error) {
        failure_ = error.what();
        launched(false);
        return;
    }
    chargeActions_ = std::make_unique<AppModelChargeActions>(
        *model_, AppModelChargeActions::Timing::afterFirstHardwareStep);
    // No Dock here: while the Dock icon is off, the windows stay out of the taskbar.
    TaskbarPresence::setShown(model_->settings.get().showDockIcon);
    statusController_ = std::make_unique<StatusItemController>(
        *model_, notifications_, [] { QApplication::quit(); }, options_.trayAvailable);
    readReduceMotion();
    urls_.setTargets(chargeActions_.get(), statusController_.get());
    model_->start();

    if (!model_->settings.get().hasCompletedOnboarding) {
        QTimer::singleShot(setupDelayMilliseconds, statusController_.get(),
                           [controller = statusController_.get()] { controller->openSetup(std::nullopt); });
    }
    launched(true);
    // Links handed over while the launch ran (a move offer open, the model being made)
    // waited for it.
    openNextLater();
}

void AppDelegate::readReduceMotion() {
    // The desktop's tool may wait on its settings store (a FIFO, a hung home folder): the
    // launch does not wait for it, and motion stays on until it answers.
    ConcurrentQueue::global()->async([mainQueue = std::weak_ptr<MainQueue>(mainQueue_),
                                      controller = QPointer<StatusItemController>(statusController_.get())] {
        const bool reduce = DesktopAnimations::reduceMotion();
        if (const auto main = mainQueue.lock()) {
            main->async([controller, reduce] {
                if (controller) controller->setReduceMotion(reduce);
            });
        }
    });
}

void AppDelegate::willTerminate() {
    waitingUrls_.clear();
    if (!model_) return;
    model_->shutdown();
    // Let go of the model here, not in the event loop's teardown: work still posted
    // holds it only weakly, so it ends now, while its queues can still post.
    urls_.setTargets(nullptr, nullptr);
    statusController_.reset();
    chargeActions_.reset();
    model_.reset();
    services_.reset();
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
    const bool idle = waitingUrls_.empty();
    waitingUrls_.insert(waitingUrls_.end(), urls.begin(), urls.end());
    // Before the launch has made the model they wait; it opens them when done.
    if (idle && statusController_) openNextLater();
}

void AppDelegate::openNextLater() {
    if (waitingUrls_.empty()) return;
    // Queued behind whatever is already posted, a quit included; gone with the delegate.
    QMetaObject::invokeMethod(
        this, [this] { openNext(); }, Qt::QueuedConnection);
}

void AppDelegate::openNext() {
    if (waitingUrls_.empty()) return;
    const std::string url = std::move(waitingUrls_.front());
    waitingUrls_.pop_front();
    urls_.handle(std::string_view(url));
    openNextLater();
}

}  // namespace halvex
