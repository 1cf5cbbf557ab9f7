#pragma once

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Halvex/App/ChargeActions.h"
#include "Halvex/App/UrlHandler.h"
#include "Halvex/Model/SystemModelServices.h"
#include "Platform/Dispatch/MainQueue.h"
#include "Platform/Dispatch/SignalSource.h"
#include "Platform/Notifications/NotificationCenter.h"

namespace halvex {

class QtAlertPresenter;
class StatusItemController;

/// The application's launch, links, reopen and termination. It owns the model and
/// the status item for the whole run.
class AppDelegate final : public QObject {
    Q_OBJECT

public:
    struct Options {
        /// Whether a tray shows the status item.
        bool trayAvailable = true;
        /// Offer the move into the Applications folder at launch.
        bool offerMove = true;
    };

    AppDelegate(std::shared_ptr<MainQueue> mainQueue, Options options, QObject* parent = nullptr);
    ~AppDelegate() override;

    /// Watches SIGTERM (blocked by main()), offers the move, then makes the model and the
    /// status item and starts the model. `launched` runs with true once the model runs,
    /// with false when the launch stops: the application is being moved, or the model
    /// could not be made (`failure` says why). Without a move offer to show it runs
    /// before this returns; SIGTERM is heard while the offer is open and while the move runs.
    void didFinishLaunching(std::function<void(bool launched)> launched);
    /// Shuts the model down and lets it go, while the event loop and its queues still
    /// work: nothing of the model is left for the loop's own teardown.
    void willTerminate();
    /// The user started the application again without links.
    void reopen();
    /// Performs links in the order given, after those still waiting, each in a later turn
    /// of the main loop (before the launch has made the model, once it has), so that a quit
    /// asked for meanwhile (SIGTERM) waits for one link at most, not for a whole burst of
    /// them, whether they came together or from a thousand launches one after another.
    /// Links still waiting at the end are not performed.
    void open(const std::vector<std::string>& urls);

    AppModel* model() const { return model_.get(); }
    StatusItemController* statusController() const { return statusController_.get(); }
    NotificationCenter& notifications() { return notifications_; }
    const std::optional<std::string>& failure() const { return failure_; }

private:
    void launchModel(const std::function<void(bool)>& launched);
    /// Asks the desktop for its reduce-motion setting off the main thread and hands the
    /// answer to the status item when it comes.
    void readReduceMotion();
    void openNext();
    /// Posts the next waiting link's turn.
    void openNextLater();

    std::shared_ptr<MainQueue> mainQueue_;
    Options options_;
    NotificationCenter notifications_;
    UrlHandler urls_;
    std::unique_ptr<SignalSource> terminationSource_;
    std::shared_ptr<QtAlertPresenter> alerts_;
    std::optional<SystemModelServices> services_;
    std::shared_ptr<AppModel> model_;
    std::unique_ptr<AppModelChargeActions> chargeActions_;
    std::unique_ptr<StatusItemController> statusController_;
    std::optional<std::string> failure_;
    std::deque<std::string> waitingUrls_;
};

}  // namespace halvex
